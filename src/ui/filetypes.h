// The file types the program declares, and the dialog filters made from
// them. Two serve as filters: Text (analysis files, text reports) and
// ImageSvg (SVG exports); the others are declared for completeness.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace FileTypes1 {

struct FileType {
    QString accessor;    // "Text", "ImageSvg", …
    QString name;        // "text/plain"
    QString extensions;  // ".txt;.text;…", each with its dot unless written without
    QString macType;     // four-character type code ("PDF " keeps its blank)
    QString macCreator;  // creator code, "????" for any
    QString mimeType;    // always empty
    bool imported = true;
    QString conformsTo;  // always empty
    QString uti;         // uniform type identifier, empty when none

    // The extensions as a list, in declaration order.
    QStringList extensionList() const;
    // File-name patterns: "*.txt" for ".txt", "*readme" for "readme";
    // "*" when the type has no extension.
    QStringList patterns() const;
    // The dialog filter: the name followed by the patterns,
    // "text/plain (*.txt *.text …)".
    QString filter() const;
    // The same for an open dialog, followed by "All files (*)" so that files
    // saved without an extension can be chosen too.
    QString openFilter() const;
};

// Declares the fourteen types (once; later calls do nothing).
void Initialize();

// Every declared type, in declaration order.
const std::vector<FileType>& all();

const FileType& Text();
const FileType& TextTabSeparatedValues();
const FileType& Pdf();
const FileType& ImagePict();
const FileType& Untitled();
const FileType& ApplicationText();
const FileType& BrenlowBinary();
const FileType& ImageSvg();
const FileType& Png();
const FileType& Jpeg();
const FileType& ImageTiff();
const FileType& TextHtml();
const FileType& TextKML();
const FileType& ImageEmf();

// The declared type of that name ("text/plain"), or nullptr.
const FileType* byName(const QString& name);

}  // namespace FileTypes1
