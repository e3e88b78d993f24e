// The one way the program writes a file: a save replaces the target whole
// or not at all. Beside the target (a temporary renamed over it) and in
// place (a read-only folder holding a writable file), a write that fails
// (a full disk, a file-size limit) leaves the earlier file byte for byte as
// it was and says why; where even putting the earlier bytes back fails, the
// new content is left in a recovery file that the message names.
#include "readonlyfolder.h"

#include "model/savefile.h"
#include "support/knobs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using Corvale::DiskFaults;
using Corvale::SaveFile;
using Corvale::resetTestKnobs;
using Corvale::testKnobs;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// An earlier file of 1000 numbered lines, and new content four times as long.
QByteArray earlierBytes()
{
    QByteArray b;
    for (int i = 1; i <= 1000; ++i) b += "earlier row " + QByteArray::number(i) + '\n';
    return b;
}
QByteArray newBytes()
{
    QByteArray b;
    for (int i = 1; i <= 4000; ++i) b += "new row " + QByteArray::number(i) + '\n';
    return b;
}

// Saves bytes to path in pieces, as a text stream would; true when committed.
bool save(SaveFile& f, const QByteArray& bytes)
{
    if (!f.open(QIODevice::WriteOnly)) return false;
    for (qsizetype at = 0; at < bytes.size(); at += 1000)
        if (f.write(bytes.mid(at, 1000)) < 0) break;
    return f.commit();
}

// Files that writes may not make longer than `bytes` while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &kept_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = kept_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit kept_{};
    void (*previous_)(int) = nullptr;
};

// A full disk (TestKnobs::diskFaults) for the life of one test.
class Faults {
public:
    explicit Faults(const DiskFaults& f) { testKnobs().diskFaults = f; }
    ~Faults() { testKnobs().diskFaults = DiskFaults(); }
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// How a full disk is told: the folder whose disk it is, and the system's
// cause.
QString diskFull(const QString& folder)
{
    return QStringLiteral("the disk that holds \"%1\" is full (No space left on device)").arg(folder);
}

// The temporary files a save may have left in the temporary folder.
QStringList stagingFiles()
{
    return QDir::temp().entryList({QStringLiteral("corvale-save-*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { resetTestKnobs(); }

    void replacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, earlierBytes());
        SaveFile f(path);
        QVERIFY(save(f, newBytes()));
        QCOMPARE(readAll(path), newBytes());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});

        // Through a text stream, as the SVG exports write.
        SaveFile g(path);
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Text));
        {
            QTextStream out(&g);
            out << "σ1 " << 12.5 << '\n';
        }
        QVERIFY(g.commit());
        QCOMPARE(readAll(path), QByteArray("σ1 12.5\n"));
    }

    void droppedWithoutCommit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, earlierBytes());
        {
            SaveFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(newBytes()), qint64(newBytes().size()));
        }
        SaveFile g(path);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("x");
        g.cancelWriting();
        QCOMPARE(readAll(path), earlierBytes());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }

    // A write beside the target that fails leaves the earlier file as it
    // was and gives the system's own cause.
    void failedWriteBesideKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("full disk") << QStringLiteral("disk");
        QTest::newRow("file-size limit") << QStringLiteral("limit");
    }
    void failedWriteBesideKeepsTheEarlierFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        // A full disk names the disk, by the folder of the file.
        const QString cause = how == QLatin1String("disk") ? diskFull(dir.path()) : QStringLiteral("File too large");
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, earlierBytes());
        SaveFile f(path);
        {
            std::unique_ptr<Faults> disk;
            std::unique_ptr<FileSizeLimit> limit;
            if (how == QLatin1String("disk"))
                disk = std::make_unique<Faults>(DiskFaults{5000, false, false});
            else
                limit = std::make_unique<FileSizeLimit>(5000);
            QVERIFY(!save(f, newBytes()));
        }
        QCOMPARE(readAll(path), earlierBytes());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(f.earlier(), SaveFile::Earlier::Kept);
        QVERIFY(!f.failedToCreate());
        QCOMPARE(f.failureText(), cause + QStringLiteral(". The earlier file was kept as it was."));
        QCOMPARE(f.failureMessage(QStringLiteral("cannot create")),
                 QStringLiteral("The file \"a.txt\" could not be written: ") + f.failureText());
    }

    void cannotBeCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/a.txt"));
        SaveFile f(path);
        QVERIFY(!f.open(QIODevice::WriteOnly));
        QVERIFY(f.failedToCreate());
        QCOMPARE(f.earlier(), SaveFile::Earlier::None);
        QVERIFY2(f.failureText().contains(QStringLiteral("No such file or directory")), qPrintable(f.failureText()));
        QCOMPARE(f.failureMessage(QStringLiteral("cannot create")),
                 QStringLiteral("cannot create\n\n") + f.failureText());
        QVERIFY(!f.commit());
        QVERIFY(!QFile::exists(path));
    }

    // ---- in place: a writable file in a folder that takes no new file

    void inPlaceReplacesTheFile()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        SaveFile f(ro.path);
        QVERIFY(save(f, newBytes()));
        QCOMPARE(ro.contents(), newBytes());
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("a.txt")});

        // A shorter content leaves nothing of the longer one behind.
        SaveFile g(ro.path);
        QVERIFY(save(g, "short\n"));
        QCOMPARE(ro.contents(), QByteArray("short\n"));
    }

    // The disk fills while the new content is copied over the earlier
    // one: the earlier bytes are put back, byte for byte.
    void inPlaceOnAFullDiskKeepsTheEarlierFile()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        writeFile(ro.path, earlierBytes());
        const Faults disk(DiskFaults{100, false, false});
        SaveFile f(ro.path);
        QVERIFY(!save(f, newBytes()));
        QCOMPARE(ro.contents(), earlierBytes());
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(f.earlier(), SaveFile::Earlier::Kept);
        QCOMPARE(f.failureText(), diskFull(ro.folder) + QStringLiteral(". The earlier file was kept as it was."));
    }

    // The temporary folder's disk is full (at once, or part of the way
    // through): that disk says nothing of the target's, so the new content
    // is put together in memory instead and the save goes through.
    void inPlaceWithAFullTemporaryFolder_data()
    {
        QTest::addColumn<qint64>("tempFree");
        QTest::newRow("no room") << qint64(0);
        QTest::newRow("room for part") << qint64(10000);
    }
    void inPlaceWithAFullTemporaryFolder()
    {
        SKIP_AS_ROOT();
        QFETCH(qint64, tempFree);
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        writeFile(ro.path, earlierBytes());
        const QStringList before = stagingFiles();
        {
            const Faults disk(DiskFaults{-1, false, false, tempFree});
            SaveFile f(ro.path);
            QVERIFY2(save(f, newBytes()), qPrintable(f.failureText()));
        }
        QCOMPARE(ro.contents(), newBytes());
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(stagingFiles(), before);

        // When the target's disk is full too, the message names that disk.
        writeFile(ro.path, earlierBytes());
        const Faults disk(DiskFaults{100, false, false, tempFree});
        SaveFile f(ro.path);
        QVERIFY(!save(f, newBytes()));
        QCOMPARE(ro.contents(), earlierBytes());
        QCOMPARE(f.failureText(), diskFull(ro.folder) + QStringLiteral(". The earlier file was kept as it was."));
    }

    // The same on real full disks, where the test run provides one
    // (CORVALE_FULL_DISK: a small file system, full, in which this user may
    // make files): with the temporary folder there, a save in place still
    // goes through; a save onto that disk fails and names it.
    void onARealFullDisk()
    {
        const QString full = qEnvironmentVariable("CORVALE_FULL_DISK");
        if (full.isEmpty()) QSKIP("no full disk provided (CORVALE_FULL_DISK)");
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        writeFile(ro.path, earlierBytes());
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(full));
        QCOMPARE(QDir::tempPath(), QDir::cleanPath(full));
        bool saved = false;
        QString why;
        {
            SaveFile f(ro.path);
            saved = save(f, newBytes());
            why = f.failureText();
        }
        qputenv("TMPDIR", tmpdir);
        QVERIFY2(saved, qPrintable(why));
        QCOMPARE(ro.contents(), newBytes());

        QTemporaryDir dir(full + QStringLiteral("/save-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("b.txt"));
        SaveFile f(path);
        QVERIFY(!save(f, newBytes()));
        QCOMPARE(f.failureText(), diskFull(dir.path()) + QLatin1Char('.'));
        QVERIFY(!QFile::exists(path));
    }

    // The new content cannot even be put together elsewhere (a file-size
    // limit, which no other place escapes): the target is never touched.
    void inPlaceWithNoRoomElsewhereLeavesTheTarget()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        writeFile(ro.path, earlierBytes());
        SaveFile f(ro.path);
        {
            const FileSizeLimit limit(5000);
            QVERIFY(!save(f, newBytes()));
        }
        QCOMPARE(ro.contents(), earlierBytes());
        QCOMPARE(f.earlier(), SaveFile::Earlier::Kept);
        QVERIFY2(f.failureText().startsWith(QStringLiteral("File too large.")), qPrintable(f.failureText()));
    }

    // Not even the earlier bytes can be put back: the message says so
    // plainly and names the file that holds the new content, or says that
    // there is none.
    void inPlaceWhenNothingCanBePutBack()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("a.txt"));
        QVERIFY(ro.ready());
        writeFile(ro.path, earlierBytes());
        {
            const Faults disk(DiskFaults{100, true, false});
            SaveFile f(ro.path);
            QVERIFY(!save(f, newBytes()));
            QCOMPARE(f.earlier(), SaveFile::Earlier::Recovered);
            const QString recovery = f.recoveryPath();
            QVERIFY2(QFileInfo(recovery).fileName().startsWith(QStringLiteral("a (recovered")), qPrintable(recovery));
            QCOMPARE(readAll(recovery), newBytes());
            QCOMPARE(f.failureText(), diskFull(ro.folder) + QStringLiteral(". The earlier file could not be put "
                                                                           "back and is damaged; the new content "
                                                                           "was written to \"%1\".")
                                                                .arg(recovery));
            QFile::remove(recovery);
        }
        writeFile(ro.path, earlierBytes());
        const Faults disk(DiskFaults{100, true, true});
        SaveFile f(ro.path);
        QVERIFY(!save(f, newBytes()));
        QCOMPARE(f.earlier(), SaveFile::Earlier::Lost);
        QCOMPARE(f.failureText(), diskFull(ro.folder) + QStringLiteral(". The earlier file could not be put back "
                                                                       "and is damaged, and the new content could "
                                                                       "not be written anywhere else."));
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
