/*
 * Builds, on first use, a fixed table of fourteen file types from string literals and hands out
 * references into it. The table is a function-local static, so Initialize, all, the named
 * accessors and byName share one vector built once. Each named accessor reads its entry by
 * position in that vector. A type turns its semicolon-separated extensions into wildcard patterns
 * and a file-dialog filter string.
 */
#include "ui/filetypes.h"

namespace FileTypes1 {

namespace {

// Fills every field of one entry; mimeType and conformsTo always come out empty and imported
// always true, whatever the row.
FileType make(const char* accessor, const char* name, const char* extensions, const char* macType,
              const char* macCreator, const char* uti)
{
    FileType t;
    t.accessor = QString::fromUtf8(accessor);
    t.name = QString::fromUtf8(name);
    t.extensions = QString::fromUtf8(extensions);
    t.macType = QString::fromUtf8(macType);
    t.macCreator = QString::fromUtf8(macCreator);
    t.mimeType = QString();
    t.imported = true;
    t.conformsTo = QString();
    t.uti = QString::fromUtf8(uti);
    return t;
}

// The order here fixes each entry's index, which the accessors below read by position: a row moved
// or inserted here must move their indexes with it.
std::vector<FileType> declare()
{
    return {
        make("Text", "text/plain",
             ".txt;.text;.csv;.asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak",
             "TEXT", "????", "public.text"),
        make("TextTabSeparatedValues", "text/tab-separated-values", ".tsv", "TEXT", "XCEL", ""),
        make("Pdf", "application/pdf", ".pdf", "PDF ", "prvw", "com.adobe.pdf"),
        make("ImagePict", "image/pict", ".pict;.pic;.pct", "PICT", "ttxt", "com.apple.pict"),
        make("Untitled", "Untitled", "", "", "", ""),
        make("ApplicationText", "application/text", ".1st;.nfo;.readme;readme;.brnw", "TEXT", "text", ""),
        make("BrenlowBinary", "Brenlow/binary", ".brnw", "TEXT", "brnw", ""),
        make("ImageSvg", "image/svg", ".svg", "TEXT", "text", "public.text"),
        make("Png", "image/png", ".png", "PNGf", "ogle", "public.png"),
        make("Jpeg", "image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.jpeg"),
        make("ImageTiff", "image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", "public.tiff"),
        make("TextHtml", "text/html", ".htm;.html", "TEXT", "????", "public.html"),
        make("TextKML", "text/kml", ".kml", "TEXT", "????", "public.text"),
        make("ImageEmf", "Image/emf", ".emf", "EMF", "????", "public.emf"),
    };
}

const std::vector<FileType>& table()
{
    // Built by the first caller only, and C++ makes that first initialization thread-safe; every
    // later call gets the same vector, so the references handed out stay valid for the rest of the
    // program.
    static const std::vector<FileType> types = declare();
    return types;
}

}  // namespace

QStringList FileType::extensionList() const
{
    // Empty pieces are dropped, so an empty string gives an empty list and a trailing ';' adds
    // nothing.
    return extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList FileType::patterns() const
{
    QStringList out;
    for (const QString& e : extensionList())
        out << QLatin1Char('*') + e;
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out;
}

QString FileType::filter() const
{
    // For Pdf this gives "application/pdf (*.pdf)"; for Untitled, "Untitled (*)".
    return name + QStringLiteral(" (") + patterns().join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString FileType::openFilter() const { return filter() + QStringLiteral(";;All files (*)"); }

void Initialize() { (void)table(); }

const std::vector<FileType>& all() { return table(); }

const FileType& Text() { return table()[0]; }
const FileType& TextTabSeparatedValues() { return table()[1]; }
const FileType& Pdf() { return table()[2]; }
const FileType& ImagePict() { return table()[3]; }
const FileType& Untitled() { return table()[4]; }
const FileType& ApplicationText() { return table()[5]; }
const FileType& BrenlowBinary() { return table()[6]; }
const FileType& ImageSvg() { return table()[7]; }
const FileType& Png() { return table()[8]; }
const FileType& Jpeg() { return table()[9]; }
const FileType& ImageTiff() { return table()[10]; }
const FileType& TextHtml() { return table()[11]; }
const FileType& TextKML() { return table()[12]; }
const FileType& ImageEmf() { return table()[13]; }

// Names are compared exactly, case included; the first match wins.
const FileType* byName(const QString& name)
{
    for (const FileType& t : table())
        if (t.name == name)
            return &t;
    return nullptr;
}

}  // namespace FileTypes1
