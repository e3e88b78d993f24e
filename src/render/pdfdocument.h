// PDF and clipboard output shared by the Mohr diagram and the stereonet.
//
// PdfDocument is a one-page PDF built over QPdfWriter: 72 dpi, zero
// margins, the page W × H points, creator "Corvale", fonts embedded. Its
// painter draws in points. The finished document is returned as bytes or
// written to a file through QSaveFile, so a failed write leaves no partial
// file behind and is reported, never taken for success.
//
// Large parts of a page (thousands of shapes) may be content of the
// program's own (pdfcontent.h): at its place in the drawing order the page
// gets a mark, and when the document is written Qt's page is cut at the
// marks and the page's contents become Qt's pieces with the program's
// streams between them, written to the file as they are made. Qt's
// document stays as Qt wrote it; the page is replaced by an update at its
// end (pdfincrementalupdate.h, which also checks that Qt's document has the
// shape the update relies on). A page drawn through drawPage() whose Qt
// document does not have that shape is drawn again the plain way, wholly
// through Qt: slower, the same picture.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QBuffer;
class QIODevice;
class QMimeData;
class QPageLayout;
class QPdfWriter;

namespace Corvale {

// Takes the streams of the program's own content, in page order.
class PdfContentSink {
public:
    virtual ~PdfContentSink() = default;
    // One content stream, Flate-compressed; false when it could not be
    // written.
    virtual bool addStream(const QByteArray& deflated) = 0;
};

class PdfIncrementalUpdate;

class PdfDocument {
public:
    // Receives a description of every failure (for the debug log or a
    // message box); called before the failing function returns.
    using ErrorHandler = std::function<void(const QString& error)>;

    // A document of one page, width × height points. A size that is not
    // finite or below one point is raised to one point; sizes are whole
    // points, at most 10⁶.
    PdfDocument(double widthPoints, double heightPoints, ErrorHandler onError = {});
    // A document not finished (toData or save) is dropped unwritten,
    // allocating nothing (dropUnfinishedPage): it may go while a failure,
    // memory run out, is on its way out.
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // "Corvale" unless changed before the first call of painter().
    void setCreator(const QString& creator);
    QString creator() const { return creator_; }

    // The page size in points, as written into the document.
    QSizeF pageSize() const { return size_; }

    // The painter of the page: one unit is one point, (0, 0) the top-left
    // corner of the page. Begins the page on the first call; null once the
    // document is finished or when the page cannot be started (reported).
    QPainter* painter();

    // Content of the caller's own at the current point of the page's
    // drawing order, in page points without transform (y down), made by
    // `generate` each time the document is written (toData or save) and
    // wrapped so that it leaves the page's state as it found it. generate
    // returns false when it failed; the document then fails. What it uses
    // must outlive the last toData or save.
    // Not taken (false, nothing marked) while the page is drawn the plain
    // way: the caller then draws the same through the painter.
    using RawContent = std::function<bool(PdfContentSink& sink)>;
    bool addRawContent(RawContent generate);
    // False while the page is drawn the plain way (see drawPage).
    bool takesRawContent() const { return !plain_; }

    // Draws the page: draw is called with painter() (nothing is drawn when
    // the page cannot be started). When the page is written and Qt's
    // document turns out not to have the shape the update of raw content
    // relies on, the page is begun anew and draw called a second time with
    // no raw content taken (takesRawContent() false), so that all of it is
    // drawn through Qt; the mismatch goes to the debug log, not to the
    // error handler. What draw uses must outlive the last toData or save.
    // Call it once, on a page not yet begun; on a page already begun draw
    // is called once and there is no second drawing.
    using PageDrawing = std::function<void(QPainter& painter)>;
    void drawPage(PageDrawing draw);

    // Stands for another writer's output in tests: changes Qt's document of
    // a page with raw content before it is read for the update (the plain
    // page drawn after a mismatch is not changed).
    using QtDocumentFilter = std::function<void(QByteArray& qtDocument)>;
    void setQtDocumentFilter(QtDocumentFilter filter) { qtFilter_ = std::move(filter); }

    // Ends the page and returns the complete document; empty after a
    // failure (reported). May be called more than once.
    QByteArray toData();

    // Ends the page and writes the complete document to fileName, replacing
    // the file only when the whole document was written. False, with the
    // error reported and any earlier file left as it was, when it cannot be.
    bool save(const QString& fileName);

    // The last failure, empty when none.
    QString errorString() const { return error_; }

    // The program's message for a file that cannot be written.
    static QString cannotWriteMessage();
    // The message for the user after a failed save(): the cause and what
    // became of the earlier file (cannotWriteMessage() first when the file
    // could not even be created).
    QString saveFailureMessage() const { return saveFailureMessage_; }

private:
    // A new writer for the page (at the start, and for the plain drawing).
    bool startWriter();
    // Ends the page; Qt's document into data_.
    bool endPage();
    bool finish();
    // After a mismatch: the page again through Qt alone.
    bool drawPlainPage(const QString& mismatch);
    void fail(const QString& error);
    // The whole document onto out; false (with why set) when the content
    // failed, or when a write failed.
    bool writeDocument(QIODevice& out, QString& why);

    enum class State { Open, Painting, Finished, Failed };
    QSizeF size_;
    QString creator_;
    QString saveFailureMessage_;
    ErrorHandler onError_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    State state_ = State::Open;
    QByteArray data_;            // Qt's document
    std::vector<RawContent> raw_;
    std::unique_ptr<PdfIncrementalUpdate> update_;  // of data_ with raw_, once finished
    PageDrawing pageDrawing_;
    QtDocumentFilter qtFilter_;
    bool plain_ = false;         // the page drawn the plain way
    QByteArray whole_;           // the document with the content of raw_, once made by toData
    QString error_;
};

// Lets go of a page still being painted without ending it: nothing of the
// document is written and nothing allocated, so it may run while memory
// has run out; the painter, and the device that it painted on, are then
// destroyed without writing either (ending the page would write the
// document's tail, which allocates, and a throw out of a destructor ends
// the program). Only a drawing that stopped between a save() and its
// restore() leaves Qt a warning to write as the painter goes. For a page
// whose document is given up.
void dropUnfinishedPage(QPainter& painter) noexcept;

// The clipboard form of a PDF document: the same bytes under
// "com.adobe.pdf" and "application/pdf".
std::unique_ptr<QMimeData> pdfMimeData(const QByteArray& pdf);

}  // namespace Corvale
