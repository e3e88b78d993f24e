// The fast page of a PdfDocument: Qt's one-page document stays as QPdfWriter
// wrote it, and the page's content is replaced by an incremental update
// appended to it, so that content of the program's own (thousands or
// millions of shapes) goes straight into the file between Qt's pieces.
//
// Everything this relies on about Qt's output, and every byte the update
// writes, is here. Before anything is written the reader checks, in order:
// - the file ends in "startxref <offset>", and the offset is that of a
//   classic cross-reference table ("xref", subsections "first count" of
//   20-byte entries), not of a cross-reference stream;
// - "trailer" follows the table, with /Size and /Root (and /Info when the
//   document has one);
// - each object the table lists begins "<n> 0 obj" at its offset;
// - there is exactly one page object (a dictionary, /Type /Page), and its
//   /Contents refers to one stream object, not an array;
// - that stream has a /Length (a number or a reference to one) and is
//   Flate-compressed or plain;
// - each mark drawn by drawMark() comes out in it, in the order drawn, as
//   "<x> -9000 1 1 re\nf\n".
// A document of any other shape is a mismatch (mismatch() says which point
// failed): the caller then draws the page the plain way, through Qt alone.
//
// The update: Qt's document as it is; Qt's content cut after each mark into
// pieces, each a new Flate stream, with the caller's streams for mark k
// after piece k; a new version of the /Contents object, the array of all
// those streams; a cross-reference section for that object and the new
// streams; a trailer with /Prev pointing at Qt's table.
#pragma once

#include "render/pdfdocument.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

class QIODevice;
class QPainter;

namespace Corvale {

class PdfIncrementalUpdate {
public:
    // Draws mark k on the page: a 1 × 1 square far off the page, in a
    // colour nothing else uses, untransformed and unclipped; the painter's
    // state is left as it was.
    static void drawMark(QPainter& painter, std::size_t k);
    // The mark as it stands in Qt's content stream.
    static QByteArray markText(std::size_t k);

    // Reads Qt's document, drawn with `marks` marks (0 to marks − 1).
    PdfIncrementalUpdate(const QByteArray& qtDocument, std::size_t marks);

    // True when the document has every point of the shape above.
    bool matches() const { return mismatch_.isEmpty(); }
    // Which point it failed, empty when it matches.
    QString mismatch() const { return mismatch_; }

    // Writes the content of mark k onto the sink; false when it failed.
    using Content = std::function<bool(std::size_t mark, PdfContentSink& sink)>;
    // Writes the whole document (Qt's and the update) onto out. False when
    // a write failed, or with why set when the document does not match or
    // the content of a mark failed.
    bool write(QIODevice& out, const Content& content, QString& why) const;

private:
    bool read(std::size_t marks);
    bool mismatched(const QString& what);
    QByteArray object(qint64 n) const;
    bool inflatedContent(QByteArray& out);

    QByteArray d_;
    QString mismatch_;
    std::map<qint64, qint64> offsets_;  // object number → offset in d_
    qint64 xref_ = -1, size_ = -1, root_ = -1, info_ = -1, contents_ = -1;
    std::vector<QByteArray> pieces_;    // Qt's content cut after each mark
};

}  // namespace Corvale
