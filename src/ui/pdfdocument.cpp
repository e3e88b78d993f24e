#include "ui/pdfdocument.h"

#include "model/savefile.h"

#include <QBuffer>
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
      onError_(std::move(onError)),
      buffer_(std::make_unique<QBuffer>())
{
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    // At 72 dpi one device unit of the writer is one point.
    writer_->setResolution(72);
    const QPageSize page(size_, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // A page wider than high is still given as width × height: the layout's
    // orientation stays portrait, so nothing is turned.
    const QPageLayout layout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!writer_->setPageLayout(layout))
        fail(QStringLiteral("The PDF page size %1 × %2 points was not accepted")
                 .arg(size_.width())
                 .arg(size_.height()));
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

bool PdfDocument::finish()
{
    if (state_ == State::Finished) return true;
    if (state_ == State::Failed) return false;
    // A document nobody drew on still gets its one empty page.
    if (state_ == State::Open && !painter()) return false;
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
    state_ = State::Finished;
    return true;
}

QByteArray PdfDocument::toData()
{
    if (!finish()) return {};
    return data_;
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
    if (ok && file.write(data_) != data_.size()) ok = false;
    if (ok) ok = file.commit();
    if (!ok) {
        file.cancelWriting();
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
                      std::int64_t buffer)
{
    double span;
    if (tensileFieldFilled)
        span = sigma1 - tensile;
    else if (sigma3 >= 0)
        span = sigma1;
    else
        span = sigma1 - sigma3;
    const std::int64_t width = 368 - 2 * buffer;  // whole points
    if (width <= 0) return 0;
    return span / static_cast<double>(width);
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
