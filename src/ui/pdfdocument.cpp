#include "ui/pdfdocument.h"

#include "ui/pdfincrementalupdate.h"
#include "model/numtext.h"
#include "model/savefile.h"

#include <QBuffer>
#include <QDebug>
#include <QMarginsF>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace Corvale {

namespace {

// Whole points, at least one; a non-finite size counts as none.
double pagePoints(double x)
{
    if (!std::isfinite(x) || x < 1) return 1;
    if (x > 1e6) return 1e6;
    return std::round(x);
}

}  // namespace

PdfDocument::PdfDocument(double widthPoints, double heightPoints, ErrorHandler onError)
    : size_(pagePoints(widthPoints), pagePoints(heightPoints)),
      creator_(QStringLiteral("Corvale")),
      onError_(std::move(onError))
{
    startWriter();
}

bool PdfDocument::startWriter()
{
    writer_.reset();
    buffer_ = std::make_unique<QBuffer>();
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    // At 72 dpi one device unit of the writer is one point.
    writer_->setResolution(72);
    const QPageSize page(size_, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // A page wider than high is still given as width × height: the layout's
    // orientation stays portrait, so nothing is turned.
    const QPageLayout layout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!writer_->setPageLayout(layout)) {
        fail(QStringLiteral("The PDF page size %1 × %2 points was not accepted")
                 .arg(NumText::display(size_.width()), NumText::display(size_.height())));
        return false;
    }
    return true;
}

PdfDocument::~PdfDocument()
{
    // A page still open is ended before its device goes.
    if (painter_.isActive()) painter_.end();
}

void PdfDocument::setCreator(const QString& creator) { creator_ = creator; }

QString PdfDocument::cannotWriteMessage()
{
    return QStringLiteral(
        "The file is already in use or you do not have permission to write to that directory");
}

void PdfDocument::fail(const QString& error)
{
    state_ = State::Failed;
    error_ = error;
    if (onError_) onError_(error);
}

QPainter* PdfDocument::painter()
{
    if (state_ == State::Painting) return &painter_;
    if (state_ != State::Open) return nullptr;
    writer_->setCreator(creator_);
    if (!painter_.begin(writer_.get())) {
        fail(QStringLiteral("The PDF page could not be started"));
        return nullptr;
    }
    state_ = State::Painting;
    return &painter_;
}

bool PdfDocument::endPage()
{
    if (!painter_.end()) {
        fail(QStringLiteral("The PDF document could not be completed"));
        return false;
    }
    data_ = buffer_->data();
    buffer_->close();
    if (!data_.startsWith("%PDF")) {
        data_.clear();
        fail(QStringLiteral("The PDF document came out empty"));
        return false;
    }
    return true;
}

bool PdfDocument::finish()
{
    if (state_ == State::Finished) return true;
    if (state_ == State::Failed) return false;
    // A document nobody drew on still gets its one empty page.
    if (state_ == State::Open && !painter()) return false;
    if (!endPage()) return false;
    if (!raw_.empty()) {
        QByteArray qt = data_;
        if (qtFilter_) qtFilter_(qt);
        update_ = std::make_unique<PdfIncrementalUpdate>(qt, raw_.size());
        if (!update_->matches()) {
            const QString mismatch = update_->mismatch();
            update_.reset();
            if (!pageDrawing_) {
                fail(QStringLiteral("The PDF page could not be composed: %1").arg(mismatch));
                return false;
            }
            if (!drawPlainPage(mismatch)) return false;
        }
    }
    state_ = State::Finished;
    return true;
}

bool PdfDocument::drawPlainPage(const QString& mismatch)
{
    qWarning().noquote() << "PDF: Qt's page does not have the shape of the fast update (" + mismatch +
                                "); the page is drawn through Qt alone";
    plain_ = true;
    raw_.clear();
    data_.clear();
    state_ = State::Open;
    if (!startWriter()) return false;
    QPainter* p = painter();
    if (!p) return false;
    pageDrawing_(*p);
    return endPage();
}

void PdfDocument::drawPage(PageDrawing draw)
{
    const bool fresh = state_ == State::Open;
    QPainter* p = painter();
    if (!p || !draw) return;
    if (fresh) pageDrawing_ = std::move(draw);
    (fresh ? pageDrawing_ : draw)(*p);
}

bool PdfDocument::addRawContent(RawContent generate)
{
    if (plain_) return false;
    QPainter* p = painter();
    if (!p || !generate) return true;
    // The mark is drawn untransformed and unclipped, in the page's own
    // units, so the content that takes its place is too.
    PdfIncrementalUpdate::drawMark(*p, raw_.size());
    raw_.push_back(std::move(generate));
    return true;
}

bool PdfDocument::writeDocument(QIODevice& out, QString& why)
{
    if (!update_) return out.write(data_) == data_.size();
    return update_->write(out, [this](std::size_t k, PdfContentSink& sink) { return raw_[k](sink); }, why);
}

QByteArray PdfDocument::toData()
{
    if (!finish()) return {};
    if (raw_.empty()) return data_;
    if (whole_.isEmpty()) {
        QBuffer buffer(&whole_);
        buffer.open(QIODevice::WriteOnly);
        QString why;
        if (!writeDocument(buffer, why)) {
            whole_.clear();
            fail(why.isEmpty() ? QStringLiteral("The PDF document could not be made") : why);
            return {};
        }
    }
    return whole_;
}

bool PdfDocument::save(const QString& fileName)
{
    if (!finish()) return false;
    // Written beside the target and renamed over it only on commit; on any
    // failure an existing file stays untouched (in a folder where nothing
    // can be made beside it, the file itself is written, and put back as
    // it was when the new document does not fit).
    Corvale::SaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    QString why;  // set when the page could not be made, not the file written
    if (ok) ok = whole_.isEmpty() ? writeDocument(file, why) : file.write(whole_) == whole_.size();
    if (ok) ok = file.commit();
    if (!ok) {
        file.cancelWriting();
        if (!why.isEmpty()) {
            fail(why);
            return false;
        }
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.failureText());
        saveFailureMessage_ = file.failureMessage(cannotWriteMessage());
        if (onError_) onError_(error_);
        return false;
    }
    error_.clear();
    saveFailureMessage_.clear();
    return true;
}

std::unique_ptr<QMimeData> pdfMimeData(const QByteArray& pdf)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("com.adobe.pdf"), pdf);
    mime->setData(QStringLiteral("application/pdf"), pdf);
    return mime;
}

double printPageScale(double sigma1, double sigma3, double tensile, bool tensileFieldFilled,
                      std::int64_t buffer, double width, double height)
{
    double span;
    if (tensileFieldFilled)
        span = sigma1 - tensile;
    else if (sigma3 >= 0)
        span = sigma1;
    else
        span = sigma1 - sigma3;
    // Whole points; a narrow page leaves the diagram the room the screen
    // does (50 points left of the span, and as much right of it).
    const double room = std::floor(std::fmin(368.0, std::isnan(width) ? 368.0 : width - 100));
    const double across = room - 2 * static_cast<double>(buffer);
    if (!(across > 0)) return 0;
    const double scale = span / across;
    const double high = std::floor(height) - static_cast<double>(buffer) - 50;
    if (!(high < std::numeric_limits<double>::infinity())) return scale;
    if (!(high > 0)) return 0;
    return std::fmax(scale, (sigma1 - sigma3) / high);
}

bool printPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error)
{
    auto failed = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QPainter painter;
    if (!painter.begin(&printer)) return failed(QStringLiteral("The print job could not be started"));
    // The device counts in its own dots; scaling by dpi / 72 makes one unit
    // one point.
    const double sx = printer.logicalDpiX() / 72.0;
    const double sy = printer.logicalDpiY() / 72.0;
    if (sx > 0 && sy > 0) painter.scale(sx, sy);
    const QSizeF area = printer.pageLayout().paintRect(QPageLayout::Point).size();
    if (draw) draw(painter, area);
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error)
        return failed(QStringLiteral("The printer reported an error"));
    if (error) error->clear();
    return true;
}

bool printPage(QPrinter& printer, const QPageLayout& layout,
               const std::function<void(QPainter&, const QSizeF&)>& draw, QString* error)
{
    if (layout.isValid()) printer.setPageLayout(layout);
    return printPage(printer, draw, error);
}

}  // namespace Corvale
