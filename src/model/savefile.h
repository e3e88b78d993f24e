// The one way the program writes a file. Used like QSaveFile: open(),
// write() (or a QTextStream over it), then commit(); cancelWriting() or
// destruction without commit() writes nothing.
//
// The file is written beside the target and renamed over it on commit, so
// a failed write leaves any old file as it was. Where no file can be made
// beside the target (a read-only folder holding a writable file) the target
// itself is still replaced, but never at the cost of its earlier content:
// the new content is first written to a temporary file elsewhere (or kept
// in memory where none can be made, or where the temporary folder's disk
// fills), and only once it is complete is it copied over the target,
// with the earlier bytes kept in memory. When that copy fails (a full
// disk), the earlier bytes are put back; when even that fails, the new
// content is left in a recovery file whose path failureText() names.
//
// Every failure shows in open(), write() and commit(); errorString() gives
// the system's own cause ("Permission denied"), and where a disk is full,
// which one: "the disk that holds "/data/runs" is full (No space left on
// device)".
#pragma once

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <memory>

class QSaveFile;
class QTemporaryFile;

namespace Corvale {

class SaveFile : public QIODevice {
public:
    explicit SaveFile(const QString& name);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    QString fileName() const { return name_; }

    bool open(OpenMode mode) override;
    // Writes the file for good; false, with the cause in errorString(),
    // when it could not be.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();
    // QSaveFile's own close() may not be called either: cancels.
    void close() override;
    bool isSequential() const override { return true; }

    QFileDevice::FileError error() const { return error_; }

    // What became of the file that was there before, after a failure.
    enum class Earlier {
        None,       // there was none (or nothing failed)
        Kept,       // it is byte for byte as it was
        Recovered,  // it could not be put back; the new content is in recoveryPath()
        Lost,       // it could not be put back, and the new content is nowhere
    };
    Earlier earlier() const { return earlier_; }
    QString recoveryPath() const { return recoveryPath_; }
    // True when the file could not even be created or opened for writing
    // (no permission, no such folder): nothing was written anywhere.
    bool failedToCreate() const { return failedToCreate_; }
    // The cause and what became of the earlier file, as sentences for a
    // message: "No space left on device. The earlier file was kept as it was."
    QString failureText() const;
    // The message for a failed save. When the file could not even be
    // created and whenNotCreated is given (a command's own text for that
    // case): that text, an empty line and failureText(); otherwise
    // "The file "<name>" could not be written: " and failureText().
    QString failureMessage(const QString& whenNotCreated = QString()) const;
    // Tests fill the disks up through TestKnobs::diskFaults.

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    enum class Mode { Closed, Beside, InPlace };
    void fail(QFileDevice::FileError error, const QString& cause);
    bool stage(const char* data, qint64 len);
    bool stageInMemory();
    QString folder() const;  // the target's
    bool commitInPlace();
    bool copyStagedInto(QFileDevice& target, qint64 earlierSize);
    void writeRecoveryFile();

    QString name_;
    Mode mode_ = Mode::Closed;
    std::unique_ptr<QSaveFile> beside_;
    std::unique_ptr<QTemporaryFile> staged_;  // the new content, when written in place
    QByteArray stagedInMemory_;               // the same where no temporary file could be made
    qint64 written_ = 0;
    QFileDevice::FileError error_ = QFileDevice::NoError;
    Earlier earlier_ = Earlier::None;
    bool failedToCreate_ = false;
    bool hadEarlier_ = false;
    QString recoveryPath_;
};

}  // namespace Corvale
