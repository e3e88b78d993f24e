// A writable file in a folder where no other file can be made: a save must
// still replace it. The folder gets its write permission back when the
// fixture ends. Root may write into any folder, so a test using it skips
// as root (SKIP_AS_ROOT), where the case shows nothing; the skip names the
// test in the file $CORVALE_ROOT_SKIPS, and scripts/test runs every test
// named there again as an ordinary user.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

// Adds "<program> <test function>" to the list of tests skipped as root.
inline void noteSkippedAsRoot()
{
    const QString list = qEnvironmentVariable("CORVALE_ROOT_SKIPS");
    QFile f(list);
    if (list.isEmpty() || !f.open(QIODevice::Append)) return;
    f.write(QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) + ' ' +
            QTest::currentTestFunction() + '\n');
}

#define SKIP_AS_ROOT()                                              \
    do {                                                            \
        if (::geteuid() == 0) {                                     \
            noteSkippedAsRoot();                                    \
            QSKIP("root may write into read-only folders");         \
        }                                                           \
    } while (false)

class ReadOnlyFolder {
public:
    // Makes <temporary>/locked/<name> holding "earlier", then takes the
    // folder's write permission.
    explicit ReadOnlyFolder(const QString& name)
    {
        folder = dir.filePath(QStringLiteral("locked"));
        path = folder + QLatin1Char('/') + name;
        QDir().mkdir(folder);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("earlier");
        f.close();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    // Set up as meant: the file is there and the folder takes no new file.
    bool ready() const
    {
        return QFile::exists(path) && ::access(QFile::encodeName(folder).constData(), W_OK) != 0 &&
               ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    }
    QByteArray contents() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every entry of the folder: the file alone, no temporary left beside it.
    QStringList entries() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir dir;
    QString folder;
    QString path;
};

// The rows of a _data() function for both kinds of folder an EarlierFile
// may lie in: a bool column "readOnlyFolder".
inline void addFolderKinds()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("writable folder") << false;
    QTest::newRow("read-only folder") << true;
}

// A file holding "earlier" that a save or a print is to replace: in a
// writable folder of its own, or in a ReadOnlyFolder (SKIP_AS_ROOT first).
class EarlierFile {
public:
    EarlierFile(const QString& name, bool readOnlyFolder)
    {
        if (readOnlyFolder) {
            ro_ = std::make_unique<ReadOnlyFolder>(name);
            folder = ro_->folder;
            path = ro_->path;
            return;
        }
        folder = dir_.path();
        path = dir_.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("earlier");
    }

    bool ready() const { return ro_ ? ro_->ready() : QFile::exists(path); }
    QByteArray contents() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every entry of the folder: the file alone, no temporary left beside it.
    QStringList entries() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QString folder;
    QString path;

private:
    QTemporaryDir dir_;
    std::unique_ptr<ReadOnlyFolder> ro_;
};
