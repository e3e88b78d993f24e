#include "render/pdfdocument.h"

#include "render/pdfincrementalupdate.h"
#include "model/numtext.h"
#include "model/savefile.h"

#include <QBuffer>
#include <QDebug>
#include <QMarginsF>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>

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

PdfDocument::~PdfDocument() { dropUnfinishedPage(painter_); }

void dropUnfinishedPage(QPainter& painter) noexcept
{
    if (!painter.isActive()) return;
    // Ending the page would write the document's tail (fonts, cross
    // references), which allocates: a document given up, as when memory
    // has run out, is not written. The engine is told it no longer paints,
    // so the painter ends nothing, and the device that it holds no painter
    // any more, so it goes without a warning.
    struct Painters : QPaintDevice {
        static ushort& of(QPaintDevice& device) { return device.*(&Painters::painters); }
    };
    QPaintDevice* const device = painter.device();
    if (QPaintEngine* engine = painter.paintEngine()) engine->setActive(false);
    if (device && Painters::of(*device) > 0) --Painters::of(*device);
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

}  // namespace Corvale
