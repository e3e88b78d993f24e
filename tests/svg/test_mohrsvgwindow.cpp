// File > Save SVG with the main window in front: the save dialog, the file
// and the failures, through the scripted prompter.
#include "../mainwindow/windowfixture.h"
#include "mainwindow/diagramcanvas.h"
#include "support/knobs.h"
#include "svg/svgparse.h"
#include "ui/filetypes.h"
#include "readonlyfolder.h"
#include "model/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace Corvale;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kCannotWrite =
    QStringLiteral("The file is already in use or you do not have permission to write to that directory");

}  // namespace

class TestMohrSvgWindow : public QObject {
    Q_OBJECT
    Window1* w = nullptr;
    FakePrompter* fake = nullptr;

private slots:
    void init()
    {
        QVERIFY(w = WindowTest::freshWindow());
        fake = static_cast<FakePrompter*>(&prompter());
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        w->Canvas1->repaint();
    }
    void cleanup() { WindowTest::tearDown(); }

    void saveFromTheMenu()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("circles.svg"));
        fake->saveAnswers << path;
        const DiagramFrame f = w->frame();
        const double scale = f.scale, oX = f.oX, oY = f.oY;
        const double kept = w->theScale;
        QVERIFY(scale > 0);
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveSVG")));
        QCOMPARE(fake->calls, QStringList{QStringLiteral("save")});
        QCOMPARE(fake->defaultNames, QStringList{QStringLiteral("CorvaleCircles.svg")});
        QCOMPARE(fake->filters, QStringList{FileTypes1::ImageSvg().filter()});
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(w->theScale, kept);  // the export leaves the window's state alone

        const svgparse::Document d = svgparse::parse(readAll(path));
        QVERIFY2(d.wellFormed, qPrintable(d.error));
        QCOMPARE(d.width, QString::number(w->Canvas1->width()));
        QCOMPARE(d.height, QString::number(w->Canvas1->height()));
        // The σ1–σ3 circle where the canvas shows it: centre σ 60, radius 40.
        const auto circles = d.named(QStringLiteral("circle"));
        QCOMPARE(circles.size(), std::size_t(2));  // the circle and its dot
        QVERIFY(std::fabs(circles[0].num("cx") - (oX + 60 / scale)) < 1e-9);
        QVERIFY(std::fabs(circles[0].num("cy") - oY) < 1e-9);
        QVERIFY(std::fabs(circles[0].num("r") - 40 / scale) < 1e-9);
    }

    void cancelledWritesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveSVG")));  // handled
        QCOMPARE(fake->calls, QStringList{QStringLiteral("save")});
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A writable file in a folder where no temporary file can be made is
    // replaced all the same, without a message.
    void replacesAFileInAReadOnlyFolder()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("circles.svg"));
        QVERIFY(ro.ready());
        fake->saveAnswers << ro.path;
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveSVG")));
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(ro.contents().contains("</svg>"));
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("circles.svg")});
    }

    void unwritablePlaceIsReported()
    {
        fake->saveAnswers << QStringLiteral("/proc/corvale-cannot-write.svg");
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveSVG")));
        // The program's text, then the system's cause.
        QCOMPARE(fake->messages.size(), 1);
        QVERIFY2(fake->messages[0].startsWith(kCannotWrite + QStringLiteral("\n\n")), qPrintable(fake->messages[0]));
        QVERIFY2(!fake->messages[0].contains(QStringLiteral("Unknown error")), qPrintable(fake->messages[0]));
        QVERIFY(!QFile::exists(QStringLiteral("/proc/corvale-cannot-write.svg")));
    }

    // A write that fails once the file exists (here: the file-size limit
    // reached) is reported and leaves the earlier file as it was, with no
    // half-written document and no stray temporary file.
    void failedWriteLeavesNoHalfFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("circles.svg"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        fake->saveAnswers << path;

        rlimit kept{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &kept) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = kept;
        small.rlim_cur = 600;  // a few elements of the document
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool handled = w->FileSaveSVG_Action();
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(handled);
        // The real cause, not a word of permissions.
        QCOMPARE(fake->messages, QStringList{QStringLiteral("The file \"circles.svg\" could not be written: File "
                                                            "too large. The earlier file was kept as it was.")});
        QCOMPARE(readAll(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("circles.svg")});

        // A full disk (the disk seam) says so.
        fake->messages.clear();
        fake->saveAnswers << path;
        testKnobs().diskFaults = DiskFaults{600, false, false};
        QVERIFY(w->FileSaveSVG_Action());
        testKnobs().diskFaults = DiskFaults();
        QCOMPARE(fake->messages, QStringList{QStringLiteral("The file \"circles.svg\" could not be written: the disk "
                                                            "that holds \"%1\" is full (No space left on device). "
                                                            "The earlier file was kept as it was.")
                                                 .arg(dir.path())});
        QCOMPARE(readAll(path), QByteArray("earlier"));
    }
};

QTEST_MAIN(TestMohrSvgWindow)
#include "test_mohrsvgwindow.moc"
