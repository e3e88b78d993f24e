/*
 * Checks the table of declared file types against fixed expectations: each of the fourteen rows
 * read by index, the named accessors pointing into that same table, the dialog filter text built
 * from a row's extensions, and the open filter that adds an all-files entry. The data rows of the
 * first test are tagged with the accessor's name, so the tag also serves as the expected accessor.
 * No application object is made, so nothing here may need widgets.
 */
#include "ui/filetypes.h"

#include <QtTest>

class TestFileTypes : public QObject {
    Q_OBJECT
private slots:
    void declaredTypes_data();
    void declaredTypes();
    void declarationOrderAndCommonFields();
    void filters_data();
    void filters();
    void openFilterAddsAllFiles();
};

void TestFileTypes::declaredTypes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<QString>("macType");
    QTest::addColumn<QString>("macCreator");
    QTest::addColumn<QString>("uti");

    // Turns the UTF-8 literals into QString columns, in the order the columns were added above.
    auto row = [](const char* tag, int i, const char* name, const char* ext, const char* type, const char* creator,
                  const char* uti) {
        QTest::newRow(tag) << i << QString::fromUtf8(name) << QString::fromUtf8(ext) << QString::fromUtf8(type)
                           << QString::fromUtf8(creator) << QString::fromUtf8(uti);
    };
    row("Text", 0, "text/plain",
        ".txt;.text;.csv;.asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak", "TEXT", "????",
        "public.text");
    row("TextTabSeparatedValues", 1, "text/tab-separated-values", ".tsv", "TEXT", "XCEL", "");
    row("Pdf", 2, "application/pdf", ".pdf", "PDF ", "prvw", "com.adobe.pdf");
    row("ImagePict", 3, "image/pict", ".pict;.pic;.pct", "PICT", "ttxt", "com.apple.pict");
    // The one row with no extensions; its filter becomes "Untitled (*)".
    row("Untitled", 4, "Untitled", "", "", "", "");
    // "readme" has no leading dot, which the filter test uses to check that such an entry gets
    // only a "*" in front.
    row("ApplicationText", 5, "application/text", ".1st;.nfo;.readme;readme;.brnw", "TEXT", "text", "");
    row("BrenlowBinary", 6, "Brenlow/binary", ".brnw", "TEXT", "brnw", "");
    row("ImageSvg", 7, "image/svg", ".svg", "TEXT", "text", "public.text");
    row("Png", 8, "image/png", ".png", "PNGf", "ogle", "public.png");
    row("Jpeg", 9, "image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.jpeg");
    row("ImageTiff", 10, "image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", "public.tiff");
    row("TextHtml", 11, "text/html", ".htm;.html", "TEXT", "????", "public.html");
    row("TextKML", 12, "text/kml", ".kml", "TEXT", "????", "public.text");
    row("ImageEmf", 13, "Image/emf", ".emf", "EMF", "????", "public.emf");
}

void TestFileTypes::declaredTypes()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, extensions);
    QFETCH(QString, macType);
    QFETCH(QString, macCreator);
    QFETCH(QString, uti);

    const auto& all = FileTypes1::all();
    // The size is checked on every row, so a table that grows or shrinks fails each row rather
    // than only an index out of range.
    QCOMPARE(all.size(), std::size_t(14));
    const FileTypes1::FileType& t = all[std::size_t(index)];
    // The data tag must spell the accessor exactly, e.g. "ImageTiff", or this comparison fails.
    QCOMPARE(t.accessor, QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(t.name, name);
    QCOMPARE(t.extensions, extensions);
    QCOMPARE(t.macType, macType);
    QCOMPARE(t.macCreator, macCreator);
    QCOMPARE(t.uti, uti);
    QVERIFY(t.mimeType.isEmpty());
    QVERIFY(t.conformsTo.isEmpty());
    QVERIFY(t.imported);
    // Compares addresses: the lookup must hand back the very row in the table, not an equal copy.
    QCOMPARE(FileTypes1::byName(name), &t);
}

void TestFileTypes::declarationOrderAndCommonFields()
{
    // The accessors reach the rows of the table, and the two filters in use
    // are the ones the dialogs need.
    QCOMPARE(&FileTypes1::Text(), &FileTypes1::all()[0]);
    QCOMPARE(&FileTypes1::ImageSvg(), &FileTypes1::all()[7]);
    QCOMPARE(&FileTypes1::ImageEmf(), &FileTypes1::all()[13]);
    QCOMPARE(FileTypes1::Pdf().macType.size(), 4);       // "PDF " keeps its blank
    QCOMPARE(FileTypes1::ImageEmf().macType.size(), 3);  // "EMF" has three letters
    QVERIFY(FileTypes1::byName(QStringLiteral("image/emf")) == nullptr);  // names are case-sensitive
}

void TestFileTypes::filters_data()
{
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("filter");
    QTest::newRow("Text") << "Text"
                          << "text/plain (*.txt *.text *.csv *.asc *.ascii *.bas *.c *.class *.cp *.cpp *.h *.hp "
                             "*.hpp *.i3 *.java *.m2 *.m3 *.mak)";
    QTest::newRow("ImageSvg") << "ImageSvg"
                              << "image/svg (*.svg)";
    // Each extension gets "*" in front, so ".nfo" becomes "*.nfo" and "readme" becomes "*readme";
    // entries are joined by blanks.
    QTest::newRow("dotless extension") << "ApplicationText"
                                       << "application/text (*.1st *.nfo *.readme *readme *.brnw)";
    QTest::newRow("no extension") << "Untitled"
                                  << "Untitled (*)";
}

void TestFileTypes::filters()
{
    QFETCH(QString, accessor);
    QFETCH(QString, filter);
    // Searches by accessor and returns on the first match; an accessor in the data that matches no
    // row ends in QFAIL instead of passing unchecked.
    for (const auto& t : FileTypes1::all())
        if (t.accessor == accessor) {
            QCOMPARE(t.filter(), filter);
            return;
        }
    QFAIL("no such type");
}

void TestFileTypes::openFilterAddsAllFiles()
{
    // ";;" separates the filters of a Qt file dialog's filter string, so exactly two filters are
    // expected here.
    const QStringList parts = FileTypes1::Text().openFilter().split(QStringLiteral(";;"));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0], FileTypes1::Text().filter());
    QCOMPARE(parts[1], QStringLiteral("All files (*)"));
}

QTEST_APPLESS_MAIN(TestFileTypes)
#include "test_filetypes.moc"
