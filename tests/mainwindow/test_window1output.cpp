// Save PDF, Copy and Print of the Mohr diagram, and the reactivation
// report command. PDFs are parsed back and rendered with pdftoppm.
#include "mainwindow/diagramcanvas.h"
#include "support/knobs.h"
#include "windowfixture.h"
#include "model/savefile.h"
#include "render/pdfdocument.h"

#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "pdfcheck.h"
#include "readonlyfolder.h"

#include <memory>

using namespace Corvale;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSizeF pageSize(const QByteArray& pdf)
{
    const QList<QRectF> boxes = pdfcheck::mediaBoxes(pdf);
    return boxes.size() == 1 ? boxes.front().size() : QSizeF();
}

bool darkNear(const QImage& img, double x, double y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = qRound(x) + dx, py = qRound(y) + dy;
            if (img.valid(px, py) && qGray(img.pixel(px, py)) < 140) return true;
        }
    return false;
}

}  // namespace

class TestWindow1Output : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(w = WindowTest::freshWindow());
        fake = static_cast<FakePrompter*>(&prompter());
        services().setClipboard = [this](QMimeData* d) { clip.reset(d); };
        clip.reset();
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        w->Canvas1->repaint();
    }
    void cleanup() { WindowTest::tearDown(); }

    void savePdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("diagram.pdf"));
        fake->saveAnswers << path;
        const double kept = w->theScale;
        QVERIFY(w->FileSavePDF_Action());
        QCOMPARE(fake->defaultNames, QStringList{QStringLiteral("My Corvale.pdf")});
        QVERIFY(!w->savingPDF);
        QCOMPARE(w->theScale, kept);  // drawn in the canvas's frame, the window's state untouched
        const DiagramFrame f = w->frame();

        const QByteArray pdf = readAll(path);
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfcheck::pageObjects(pdf), 1);
        QCOMPARE(pageSize(pdf), QSizeF(w->Canvas1->width(), w->Canvas1->height()));
        QCOMPARE(pdfcheck::infoString(pdf, "Creator"), QStringLiteral("Corvale"));
        QVERIFY(pdf.contains("/FontFile"));  // fonts embedded

        // It is the diagram: the σ1–σ3 circle's top point and the σ axis.
        const QImage page = pdfcheck::render(path);
        QVERIFY(!page.isNull());
        QVERIFY(darkNear(page, f.oX + 60 / f.scale, f.oY - 40 / f.scale));
        QVERIFY(darkNear(page, f.oX + 100 / f.scale, f.oY));
    }

    void savePdfCancelledOrUnwritable()
    {
        QVERIFY(!w->FileSavePDF_Action());  // cancelled
        QVERIFY(fake->messages.isEmpty());

        fake->saveAnswers << QStringLiteral("/proc/corvale-cannot-write.pdf");
        QVERIFY(!w->FileSavePDF_Action());
        QCOMPARE(fake->messages.size(), 1);
        QVERIFY2(fake->messages[0].startsWith(PdfDocument::cannotWriteMessage() + QStringLiteral("\n\n")),
                 qPrintable(fake->messages[0]));
        QVERIFY(!w->savingPDF);
        QVERIFY(!QFile::exists(QStringLiteral("/proc/corvale-cannot-write.pdf")));

        // A full disk (the disk seam) is told as such, not as a matter of
        // permissions, and the earlier file stays.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("My Corvale.pdf"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        fake->saveAnswers << path;
        testKnobs().diskFaults = DiskFaults{1000, false, false};
        const bool saved = w->FileSavePDF_Action();
        testKnobs().diskFaults = DiskFaults();
        QVERIFY(!saved);
        QCOMPARE(fake->messages.size(), 2);
        QCOMPARE(fake->messages[1], QStringLiteral("The file \"My Corvale.pdf\" could not be written: the disk that "
                                                   "holds \"%1\" is full (No space left on device). The earlier file "
                                                   "was kept as it was.")
                                        .arg(dir.path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }

    void copyOnlyWithDiagramFocus()
    {
        // Away from the diagram the window declines, leaving Copy to the
        // focused field.
        w->plotHasFocus = false;
        QVERIFY(!w->EditCopy_Action());
        QVERIFY(!clip);

        w->plotHasFocus = true;
        QVERIFY(w->EditCopy_Action());
        QVERIFY(clip);
        const QByteArray a = clip->data(QStringLiteral("com.adobe.pdf"));
        QVERIFY(a.startsWith("%PDF"));
        QCOMPARE(clip->data(QStringLiteral("application/pdf")), a);
        QCOMPARE(pageSize(a), QSizeF(w->Canvas1->width(), w->Canvas1->height()));
        QVERIFY(!w->savingPDF);
    }

    void printScale_data()
    {
        QTest::addColumn<double>("s3");
        QTest::addColumn<QString>("tensile");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("ox");
        QTest::newRow("s3 20") << 20.0 << QString() << 100.0 / 328 << 70.0;
        QTest::newRow("tensile -5") << 20.0 << QStringLiteral("-5") << 105.0 / 328 << 70.0 + 5 * 328 / 105.0;
        QTest::newRow("s3 -20") << -20.0 << QString() << 120.0 / 328 << 70.0 + 20 * 328 / 120.0;
    }
    void printScale()
    {
        QFETCH(double, s3);
        QFETCH(QString, tensile);
        QFETCH(double, scale);
        QFETCH(double, ox);
        w->TextField3->setText(QString::number(s3));
        w->TextField5->setText(tensile);
        w->fixedAxes = true;  // a print ignores the fixed axis
        QTemporaryDir dir;
        fake->pageSetupAnswers << true;
        fake->printAnswers << true;
        fake->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(w->FilePrint_Action());
        w->fixedAxes = false;
        QVERIFY(qAbs(w->theScale - scale) < 1e-12);
        QVERIFY(qAbs(w->oX - ox) < 1e-9);
        QVERIFY(!w->savingPDF);
        QVERIFY(readAll(fake->printToPdf).startsWith("%PDF"));
        QVERIFY(!Module1_GenStructure::printerSettings.isEmpty());
    }

    void printedSlidingLineReachesThePageEdge()
    {
        // A level sliding line (static friction 0) on a printed page runs to
        // the right edge of the printable area, beyond the canvas's width
        // (the window at its narrowest).
        w->resize(Window1::kMinWidth, w->height());
        QTRY_VERIFY(w->Canvas1->width() < 450);
        w->TextField14->setText(QStringLiteral("10"));
        w->TextField7->setText(QStringLiteral("0"));
        MainMenuBar::instance().setChecked(QStringLiteral("PlotPreexistingFractures"), true);
        w->fmt.fractureColor = 0x000000;
        QTemporaryDir dir;
        fake->pageSetupAnswers << true;
        fake->printAnswers << true;
        fake->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(w->FilePrint_Action());
        const QByteArray pdf = readAll(fake->printToPdf);
        const QSizeF page = pageSize(pdf);
        const QImage img = pdfcheck::render(fake->printToPdf);
        QVERIFY(!img.isNull());
        QCOMPARE(img.width(), qRound(page.width()));
        // The printable area of the printer's default layout, which the
        // confirmed page set-up kept.
        QPrinter defaults;
        defaults.setOutputFormat(QPrinter::PdfFormat);
        const QRectF area = defaults.pageLayout().paintRect(QPageLayout::Point);
        QVERIFY(area.width() > w->Canvas1->width() + 10);
        // The line τ = 10 in page points, and the rightmost dark pixel near it.
        const int row = qRound(area.top() + w->oY - 10 / w->theScale);
        int right = -1;
        for (int y = row - 1; y <= row + 1; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 140) right = qMax(right, x);
        QVERIFY2(right >= area.right() - 2 && right <= area.right() + 1,
                 qPrintable(QStringLiteral("line ends at %1, area right %2").arg(right).arg(area.right())));
    }

    // Everything printed lies inside the printable area of the page chosen
    // in the page set-up: the axes, the σ(n) title at the axis's right end
    // and its last number, also where the canvas is wider or taller than
    // that area (a large window, wide margins, a landscape page).
    void printedDiagramStaysInThePrintableArea_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<QPageLayout>("layout");
        QTest::addColumn<QString>("s3");
        QTest::addColumn<QString>("tensile");
        const QPageSize a4(QPageSize::A4);
        const QMarginsF small(10, 10, 10, 10);
        QTest::newRow("A4, large window") << 1100 << 700
                                          << QPageLayout(a4, QPageLayout::Portrait, small, QPageLayout::Point)
                                          << "-20" << "";
        QTest::newRow("A4, one-inch margins")
            << 0 << 0 << QPageLayout(a4, QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QPageLayout::Point)
            << "-20" << "";
        QTest::newRow("A4 landscape, tall window")
            << 700 << 900 << QPageLayout(a4, QPageLayout::Landscape, QMarginsF(36, 36, 36, 36), QPageLayout::Point)
            << "-20" << "";
        // A page narrower and lower than the 368 points the span is set in.
        QTest::newRow("A6") << 0 << 0
                            << QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, small, QPageLayout::Point)
                            << "-20" << "";
        // The axis begins at T = −5: the σ3 = −50 end of the circle lies
        // left of the diagram's frame, and is cut where the area begins.
        QTest::newRow("circle beyond the frame")
            << 0 << 0 << QPageLayout(a4, QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QPageLayout::Point)
            << "-50" << "5";
    }
    void printedDiagramStaysInThePrintableArea()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, windowHeight);
        QFETCH(QPageLayout, layout);
        QFETCH(QString, s3);
        QFETCH(QString, tensile);
        if (windowWidth > 0) {
            w->resize(windowWidth, windowHeight);
            QTRY_COMPARE(w->width(), windowWidth);
        }
        w->TextField3->setText(s3);
        w->TextField5->setText(tensile);
        QTemporaryDir dir;
        fake->pageSetupAnswers << true;
        fake->pageSetupResult = layout;
        fake->printAnswers << true;
        fake->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(w->FilePrint_Action());

        const QRectF area = layout.paintRect(QPageLayout::Point);
        const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
        QCOMPARE(pageSize(readAll(fake->printToPdf)), paper);
        // The canvas, or the circle, does not fit the area.
        QVERIFY(w->Canvas1->width() > area.width() || w->Canvas1->height() > area.height() || !tensile.isEmpty());

        const QList<pdfcheck::Word> words = pdfcheck::words(fake->printToPdf);
        QStringList texts;
        for (const pdfcheck::Word& word : words) {
            texts << word.text;
            QVERIFY2(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(QStringLiteral("\"%1\" at %2, %3 – %4, %5 outside the printable area")
                                    .arg(word.text)
                                    .arg(word.box.left())
                                    .arg(word.box.top())
                                    .arg(word.box.right())
                                    .arg(word.box.bottom())));
        }
        QVERIFY2(texts.contains(QStringLiteral("σ(n)")) && texts.contains(QStringLiteral("τ")), qPrintable(texts.join(' ')));
        QVERIFY2(texts.contains(QStringLiteral("100")), qPrintable(texts.join(' ')));  // σ1's number

        // Nothing at all is drawn in the margins.
        const QImage img = pdfcheck::render(fake->printToPdf);
        QVERIFY(!img.isNull());
        const QRect inside = area.toAlignedRect().adjusted(-1, -1, 1, 1);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!inside.contains(x, y) && qGray(img.pixel(x, y)) < 200)
                    QFAIL(qPrintable(QStringLiteral("ink at %1, %2 outside the printable area").arg(x).arg(y)));
    }

    // Print to a PDF file over an earlier file on a full disk: the earlier
    // file stays byte for byte, nothing is left beside it, and the message
    // names the disk, in a writable folder and (as an ordinary user) in a
    // read-only folder holding a writable file.
    void printToAFileOnAFullDiskKeepsTheEarlierFile_data()
    {
        addFolderKinds();
    }
    void printToAFileOnAFullDiskKeepsTheEarlierFile()
    {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder) SKIP_AS_ROOT();
        const EarlierFile earlier(QStringLiteral("pr.pdf"), readOnlyFolder);
        QVERIFY(earlier.ready());
        const KeptKnobs kept;
        testKnobs().diskFaults = DiskFaults{1000, false, false};
        fake->pageSetupAnswers << true;
        fake->printAnswers << true;
        fake->printToPdf = earlier.path;
        QVERIFY(w->FilePrint_Action());
        QCOMPARE(fake->messages, QStringList{QStringLiteral("The file \"pr.pdf\" could not be written: the disk "
                                                            "that holds \"%1\" is full (No space left on device). "
                                                            "The earlier file was kept as it was.")
                                                 .arg(earlier.folder)});
        QCOMPARE(earlier.contents(), QByteArray("earlier"));
        QCOMPARE(earlier.entries(), QStringList{QStringLiteral("pr.pdf")});
        QVERIFY(!w->savingPDF);
    }

    void printSequences()
    {
        // First print: page set-up cancelled, print confirmed → printed with
        // the defaults, and the next print asks for the page set-up again.
        QTemporaryDir dir;
        fake->printToPdf = dir.filePath(QStringLiteral("p.pdf"));
        fake->pageSetupAnswers << false << true;
        fake->printAnswers << true << false << false;
        QVERIFY(w->FilePrint_Action());
        QVERIFY(Module1_GenStructure::printerSettings.isEmpty());
        QVERIFY(QFile::exists(fake->printToPdf));
        w->theScale = -1;
        QVERIFY(w->FilePrint_Action());  // page set-up confirmed, print cancelled
        QCOMPARE(w->theScale, -1.0);      // nothing printed, scale untouched
        QVERIFY(!Module1_GenStructure::printerSettings.isEmpty());
        QVERIFY(w->FilePrint_Action());  // no page set-up any more
        QCOMPARE(fake->calls, (QStringList{"pageSetup", "print", "pageSetup", "print", "print"}));
    }

    // A printed diagram leaves out the points that later points hide:
    // 2000 planes on one spot print as the last of them would alone, the
    // page's drawing the very operators of the one plane's page (the same
    // point drawn 2000 times would compress into a file of about the same
    // size, so the file's size tells nothing).
    void printLeavesOutHiddenPoints()
    {
        w->TextField2->setText(QStringLiteral("50"));
        QTemporaryDir dir;
        auto printed = [&](int planes) {
            setPlaneCount(planes);
            for (int i = 1; i <= planes; ++i) {
                plane[i].normal = 60;
                plane[i].shear = 30;
            }
            fake->printAnswers << true;
            fake->printToPdf = dir.filePath(QStringLiteral("p%1.pdf").arg(planes));
            if (!w->FilePrint_Action()) return QByteArray();
            return pdfcheck::pageContent(readAll(fake->printToPdf));
        };
        const QByteArray one = printed(1), many = printed(2000);
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(one.contains(" S"));  // the point is drawn, as strokes
        QCOMPARE(many.size(), one.size());
        QVERIFY(many == one);
    }

    // The wait cursor shows while the diagram prints and until the event
    // loop has run again; a print cancelled in its dialog shows none.
    void printShowsTheWaitCursor_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }
    void printShowsTheWaitCursor()
    {
        QFETCH(bool, printed);
        setPlaneCount(3);
        QTemporaryDir dir;
        fake->printAnswers << printed;
        fake->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
        QTRY_VERIFY(!QApplication::overrideCursor());
        QVERIFY(w->FilePrint_Action());
        QCOMPARE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor, printed);
        QCOMPARE(readAll(fake->printToPdf).startsWith("%PDF"), printed);
        QTRY_VERIFY(!QApplication::overrideCursor());
    }

    void menuCopyActsOnFocusedField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("σ(1) field") << QStringLiteral("TextField1");
        QTest::newRow("read-only status line") << QStringLiteral("TextField13");
    }
    void menuCopyActsOnFocusedField()
    {
        // Edit > Copy chosen from the menu with a field focused copies the
        // field's selection, as Ctrl+C in the field does; no diagram copy.
        QFETCH(QString, field);
        auto* f = w->findChild<QLineEdit*>(field);
        QVERIFY(f);
        f->setText(QStringLiteral("123.25 copied"));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        f->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(f->hasFocus());
        f->setSelection(0, 6);
        QVERIFY(!w->plotHasFocus);
        MainMenuBar& bar = MainMenuBar::instance();
        bar.updateEnabling();
        QVERIFY(bar.item(QStringLiteral("EditCopy"))->isEnabled());
        QVERIFY(bar.choose(QStringLiteral("EditCopy")));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123.25"));
        QVERIFY(!clip);
        QCOMPARE(f->text(), QStringLiteral("123.25 copied"));  // copied, not cut

        // With the diagram focused the same item copies the diagram.
        w->Canvas1->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(w->plotHasFocus);
        QVERIFY(bar.choose(QStringLiteral("EditCopy")));
        QVERIFY(clip);
        QVERIFY(clip->data(QStringLiteral("com.adobe.pdf")).startsWith("%PDF"));
    }

    void reactivationReportCommand()
    {
        w->TextField7->clear();
        QVERIFY(w->CalculateReactivationAngles_Action());
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->TextField7));
    }

private:
    Window1* w = nullptr;
    FakePrompter* fake = nullptr;
    std::unique_ptr<QMimeData> clip;
};

QTEST_MAIN(TestWindow1Output)
#include "test_window1output.moc"
