/*
 * Moves clipboard contents of kClipboardFileBytes or more into a temporary file and returns a
 * QMimeData that reads each format back from it when asked. clipboardContentsInFile writes each
 * format's bytes, records an offset and length per format, deletes the original data and returns a
 * FileMimeData that owns the file. On any failure along the way the original data comes back
 * unchanged.
 */
#include "ui/clipboardfile.h"

#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <utility>

namespace Corvale {

namespace {

class FileMimeData : public QMimeData {
public:
    FileMimeData(std::unique_ptr<QTemporaryFile> file, QStringList formats,
                 QHash<QString, std::pair<qint64, qint64>> parts)
        : file_(std::move(file)), formats_(std::move(formats)), parts_(std::move(parts))
    {
    }
    QStringList formats() const override { return formats_; }
    bool hasFormat(const QString& format) const override { return formats_.contains(format); }

protected:
    // A format with no recorded part falls back to QMimeData's own store; a file that cannot be
    // opened, sought or read to the full length gives an empty QVariant, never short bytes.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        const auto part = parts_.constFind(format);
        if (part == parts_.constEnd()) return QMimeData::retrieveData(format, type);
        // Opened again by name, since the file was closed once written.
        QFile in(file_->fileName());
        if (!in.open(QIODevice::ReadOnly) || !in.seek(part->first)) return QVariant();
        QByteArray bytes = in.read(part->second);
        if (bytes.size() != part->second) return QVariant();
        return bytes;
    }

private:
    std::unique_ptr<QTemporaryFile> file_;
    QStringList formats_;
    QHash<QString, std::pair<qint64, qint64>> parts_;  // offset, length
};

}  // namespace

QMimeData* clipboardContentsInFile(QMimeData* data)
{
    if (!data || data->hasImage() || data->hasColor()) return data;
    const QStringList formats = data->formats();
    qint64 total = 0;
    for (const QString& f : formats) total += data->data(f).size();
    // Example: two formats of 10 MB each total 20 MB, at least the 16 MB threshold, so both go to
    // the file.
    if (total < kClipboardFileBytes) return data;

    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open()) return data;
    QHash<QString, std::pair<qint64, qint64>> parts;
    // Formats that share their bytes (the two names of a PDF) share them
    // in the file too.
    QHash<const char*, std::pair<qint64, qint64>> written;
    for (const QString& f : formats) {
        const QByteArray bytes = data->data(f);
        // A match needs both the same buffer address and the same size.
        auto known = written.constFind(bytes.constData());
        if (known != written.constEnd() && known->second == bytes.size()) {
            parts.insert(f, *known);
            continue;
        }
        const std::pair<qint64, qint64> part{file->pos(), bytes.size()};
        // On a short write the original comes back; the temporary file is destroyed with `file` as
        // it goes out of scope.
        if (file->write(bytes) != bytes.size()) return data;
        written.insert(bytes.constData(), part);
        parts.insert(f, part);
    }
    if (!file->flush()) return data;
    file->close();
    // Deleted only once every part is written, so after a returned pointer that differs from
    // `data`, `data` is gone.
    delete data;
    return new FileMimeData(std::move(file), formats, std::move(parts));
}

}  // namespace Corvale
