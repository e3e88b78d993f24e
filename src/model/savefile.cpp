#include "model/savefile.h"

#include "model/testknobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace Corvale {

namespace {

QString systemText(int code) { return QString::fromStdString(std::generic_category().message(code)); }
QString diskFullText() { return systemText(ENOSPC); }

// The system's cause of a failed write says that a disk is full (or the
// user's share of it used up).
bool diskFull(const QString& cause) { return cause == diskFullText() || cause == systemText(EDQUOT); }

// The cause of a failed write into `folder`, naming the disk where it is
// full: "the disk that holds "/data/runs" is full (No space left on device)".
QString writeCause(const QString& cause, const QString& folder)
{
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (cause == diskFullText()) return QStringLiteral("the disk that holds \"%1\" is full (%2)").arg(where, cause);
    if (cause == systemText(EDQUOT))
        return QStringLiteral("your share of the disk that holds \"%1\" is used up (%2)").arg(where, cause);
    return cause;
}

// Bytes that may still be written at offset `at` of a file whose blocks
// already reach `allocated`, on a disk that TestKnobs::diskFaults gives
// `free` bytes (-1: no limit).
qint64 room(qint64 at, qint64 allocated, qint64 len, qint64 free)
{
    if (free < 0) return len;
    const qint64 limit = std::max(allocated, qint64(0)) + free;
    return std::clamp<qint64>(limit - at, 0, len);
}

// Flushes a file's buffers and asks the system to put it on the disk, where
// some file systems only then report that the disk is full.
bool flushToDisk(QFileDevice& f)
{
    if (!f.flush()) return false;
#if defined(Q_OS_UNIX)
    const int fd = f.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return false;
#endif
    return true;
}

// A file name in `folder` not yet taken, after the target's name:
// "analysis (recovered).txt", "analysis (recovered 2).txt", …
QString freeRecoveryName(const QString& folder, const QString& target)
{
    const QFileInfo info(target);
    const QString base = info.completeBaseName().isEmpty() ? QStringLiteral("Corvale") : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int k = 1; k < 1000; ++k) {
        const QString name = base + (k == 1 ? QStringLiteral(" (recovered)") : QStringLiteral(" (recovered %1)").arg(k)) +
                             suffix;
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path)) return path;
    }
    return QString();
}

constexpr qint64 kChunk = qint64(1) << 20;

// A temporary file written unbuffered: a write that fails does so at once,
// with the system's cause.
class StagingFile : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

// Writes all of data, carrying on after a write the system took in part,
// so that one that then fails gives its cause.
bool writeAll(QIODevice& f, const char* data, qint64 len)
{
    for (qint64 n = 0; n < len;) {
        const qint64 r = f.write(data + n, len - n);
        if (r <= 0) return false;
        n += r;
    }
    return true;
}

}  // namespace

QString SaveFile::folder() const { return QFileInfo(name_).absolutePath(); }

SaveFile::SaveFile(const QString& name) : name_(name) {}

SaveFile::~SaveFile()
{
    if (mode_ != Mode::Closed) cancelWriting();
}

void SaveFile::fail(QFileDevice::FileError error, const QString& cause)
{
    if (error_ != QFileDevice::NoError) return;  // the first cause is the one to tell
    error_ = error;
    setErrorString(cause);
    // Until the target is written in place it is untouched.
    if (hadEarlier_ && earlier_ == Earlier::None) earlier_ = Earlier::Kept;
}

bool SaveFile::open(OpenMode mode)
{
    if (mode_ != Mode::Closed) return false;
    error_ = QFileDevice::NoError;
    setErrorString(QString());
    earlier_ = Earlier::None;
    failedToCreate_ = false;
    recoveryPath_.clear();
    written_ = 0;
    const QFileInfo target(name_);
    hadEarlier_ = target.isFile();

    beside_ = std::make_unique<QSaveFile>(name_);
    beside_->setDirectWriteFallback(false);
    // Unbuffered: a write that fails does so at once, with the system's
    // cause (a buffered one fails later, at commit, as "Unknown error").
    if (beside_->open(mode | QIODevice::Unbuffered)) {
        mode_ = Mode::Beside;
        return QIODevice::open(mode);
    }
    const QString cause = beside_->errorString();
    const QFileDevice::FileError error = beside_->error();
    beside_.reset();

    // Nothing can be made beside the target because its folder takes no
    // new file, but the target itself may be written: the new content is
    // first put somewhere else in full.
    if (target.isFile() && target.isWritable() && target.isReadable() &&
        !QFileInfo(target.absolutePath()).isWritable()) {
        auto staging = std::make_unique<StagingFile>(QDir::temp().filePath(QStringLiteral("corvale-save-XXXXXX")));
        if (staging->openUnbuffered()) staged_ = std::move(staging);  // else it is kept in memory
        stagedInMemory_.clear();
        mode_ = Mode::InPlace;
        return QIODevice::open(mode);
    }
    failedToCreate_ = true;
    earlier_ = hadEarlier_ ? Earlier::Kept : Earlier::None;
    fail(error == QFileDevice::NoError ? QFileDevice::OpenError : error, cause);
    return false;
}

qint64 SaveFile::writeData(const char* data, qint64 len)
{
    if (error_ != QFileDevice::NoError) return -1;
    if (mode_ == Mode::Beside) {
        const qint64 fits = room(written_, 0, len, testKnobs().diskFaults.targetDiskFree);
        if (!writeAll(*beside_, data, fits)) {
            fail(QFileDevice::WriteError, writeCause(beside_->errorString(), folder()));
            return -1;
        }
        written_ += fits;
        if (fits < len) {
            fail(QFileDevice::WriteError, writeCause(diskFullText(), folder()));
            return -1;
        }
        return len;
    }
    if (mode_ == Mode::InPlace) return stage(data, len) ? len : -1;
    return -1;
}

bool SaveFile::stage(const char* data, qint64 len)
{
    if (staged_) {
        const qint64 fits = room(written_, 0, len, testKnobs().diskFaults.tempDiskFree);
        if (writeAll(*staged_, data, fits) && fits == len) {
            written_ += len;
            return true;
        }
        const QString cause = fits < len ? diskFullText() : staged_->errorString();
        // The disk of the temporary folder is full, which says nothing of
        // the target's: the new content goes on in memory, as where no
        // temporary file can be made at all.
        if (!diskFull(cause) || !stageInMemory()) {
            fail(QFileDevice::WriteError, writeCause(cause, QFileInfo(staged_->fileName()).absolutePath()));
            return false;
        }
    }
    stagedInMemory_.append(data, static_cast<qsizetype>(len));
    written_ += len;
    return true;
}

bool SaveFile::stageInMemory()
{
    // What the temporary file holds so far comes into memory, and the file
    // goes.
    if (!staged_->seek(0)) return false;
    QByteArray sofar = staged_->read(written_);
    if (sofar.size() != written_) return false;
    staged_.reset();
    stagedInMemory_ = std::move(sofar);
    return true;
}

bool SaveFile::commit()
{
    if (mode_ == Mode::Closed) {
        if (error_ == QFileDevice::NoError) fail(QFileDevice::WriteError, QStringLiteral("The file is not open"));
        return false;
    }
    bool ok = false;
    if (mode_ == Mode::Beside) {
        if (error_ != QFileDevice::NoError) {
            beside_->cancelWriting();
        } else if (beside_->commit()) {
            ok = true;
        } else {
            fail(beside_->error(), writeCause(beside_->errorString(), folder()));
        }
        beside_.reset();
        if (!ok) earlier_ = hadEarlier_ ? Earlier::Kept : Earlier::None;
    } else {
        if (error_ != QFileDevice::NoError)
            earlier_ = Earlier::Kept;  // the target was not touched
        else
            ok = commitInPlace();
        staged_.reset();
        stagedInMemory_.clear();
        stagedInMemory_.squeeze();
    }
    mode_ = Mode::Closed;
    QIODevice::close();
    return ok;
}

bool SaveFile::copyStagedInto(QFileDevice& target, qint64 earlierSize)
{
    auto put = [&](const char* data, qint64 len) {
        const qint64 at = target.pos();
        const qint64 fits = room(at, earlierSize, len, testKnobs().diskFaults.targetDiskFree);
        if (!writeAll(target, data, fits)) {
            fail(QFileDevice::WriteError, writeCause(target.errorString(), folder()));
            return false;
        }
        if (fits < len) {
            fail(QFileDevice::WriteError, writeCause(diskFullText(), folder()));
            return false;
        }
        return true;
    };
    if (!staged_) {
        for (qint64 at = 0; at < stagedInMemory_.size(); at += kChunk)
            if (!put(stagedInMemory_.constData() + at, std::min(kChunk, qint64(stagedInMemory_.size()) - at)))
                return false;
        return true;
    }
    if (!staged_->flush() || !staged_->seek(0)) {
        fail(QFileDevice::WriteError, staged_->errorString());
        return false;
    }
    QByteArray chunk(static_cast<qsizetype>(std::min(kChunk, std::max<qint64>(written_, 1))), Qt::Uninitialized);
    for (qint64 left = written_; left > 0;) {
        const qint64 n = staged_->read(chunk.data(), std::min<qint64>(left, chunk.size()));
        if (n <= 0) {
            fail(QFileDevice::ReadError, staged_->errorString());
            return false;
        }
        if (!put(chunk.constData(), n)) return false;
        left -= n;
    }
    return true;
}

bool SaveFile::commitInPlace()
{
    QFile target(name_);
    if (!target.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        fail(QFileDevice::OpenError, target.errorString());
        earlier_ = Earlier::Kept;
        return false;
    }
    // The earlier bytes, to put back if the new ones do not fit.
    const QByteArray earlierBytes = target.readAll();
    if (target.error() != QFileDevice::NoError) {
        fail(QFileDevice::ReadError, target.errorString());
        earlier_ = Earlier::Kept;
        return false;
    }
    const qint64 earlierSize = earlierBytes.size();
    if (target.seek(0) && copyStagedInto(target, earlierSize) && target.resize(written_) && flushToDisk(target)) {
        earlier_ = Earlier::None;
        return true;
    }
    fail(QFileDevice::WriteError, writeCause(target.errorString(), folder()));

    // Put the earlier bytes back: they fit in the room the file had.
    const bool restored = !testKnobs().diskFaults.restoreFails && target.seek(0) &&
                          target.write(earlierBytes) == earlierSize && target.resize(earlierSize) &&
                          flushToDisk(target);
    target.close();
    if (restored)
        earlier_ = Earlier::Kept;
    else
        writeRecoveryFile();
    return false;
}

void SaveFile::writeRecoveryFile()
{
    earlier_ = Earlier::Lost;
    if (testKnobs().diskFaults.recoveryFails) return;
    if (staged_) {
        // The new content is complete in the temporary file: it becomes the
        // recovery file.
        staged_->setAutoRemove(false);
        const QString from = staged_->fileName();
        staged_->close();
        const QString to = freeRecoveryName(QFileInfo(from).absolutePath(), name_);
        recoveryPath_ = (!to.isEmpty() && QFile::rename(from, to)) ? to : from;
        earlier_ = Earlier::Recovered;
        return;
    }
    for (const QString& folder : {QDir::tempPath(), QDir::homePath()}) {
        const QString path = freeRecoveryName(folder, name_);
        if (path.isEmpty()) continue;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
        if (f.write(stagedInMemory_) == stagedInMemory_.size() && flushToDisk(f)) {
            f.close();
            recoveryPath_ = path;
            earlier_ = Earlier::Recovered;
            return;
        }
        f.close();
        f.remove();
    }
}

void SaveFile::cancelWriting()
{
    if (beside_) beside_->cancelWriting();
    beside_.reset();
    staged_.reset();
    stagedInMemory_.clear();
    stagedInMemory_.squeeze();
    if (mode_ != Mode::Closed) {
        mode_ = Mode::Closed;
        QIODevice::close();
    }
}

void SaveFile::close() { cancelWriting(); }

QString SaveFile::failureText() const
{
    QString text = errorString().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unknown error");
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    switch (earlier_) {
    case Earlier::None:
        break;
    case Earlier::Kept:
        text += QStringLiteral(" The earlier file was kept as it was.");
        break;
    case Earlier::Recovered:
        text += QStringLiteral(" The earlier file could not be put back and is damaged; the new content was "
                               "written to \"%1\".")
                    .arg(QDir::toNativeSeparators(recoveryPath_));
        break;
    case Earlier::Lost:
        text += QStringLiteral(" The earlier file could not be put back and is damaged, and the new content "
                               "could not be written anywhere else.");
        break;
    }
    return text;
}

QString SaveFile::failureMessage(const QString& whenNotCreated) const
{
    if (failedToCreate_ && !whenNotCreated.isEmpty()) return whenNotCreated + QStringLiteral("\n\n") + failureText();
    return QStringLiteral("The file \"%1\" could not be written: %2").arg(QFileInfo(name_).fileName(), failureText());
}

}  // namespace Corvale
