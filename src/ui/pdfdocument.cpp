#include "ui/pdfdocument.h"

#include "model/numtext.h"
#include "model/savefile.h"

#include <QBuffer>
#include <QColor>
#include <QRectF>
#include <QMarginsF>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace Corvale {

namespace {

// Whole points, at least one; a non-finite size counts as none.
double pagePoints(double x)
{
    if (!std::isfinite(x) || x < 1) return 1;
    if (x > 1e6) return 1e6;
    return std::round(x);
}

// The mark of raw content k in Qt's page: a 1 × 1 square far off the page
// in a colour nothing else uses, which Qt writes as "<x> -9000 1 1 re" and
// "f".
double markX(std::size_t k) { return -9001.0 - static_cast<double>(k); }
QByteArray markText(std::size_t k)
{
    return QByteArray::number(static_cast<qlonglong>(markX(k))) + " -9000 1 1 re\nf\n";
}

// A small reader of the document Qt wrote: its cross-reference table, its
// trailer and its one page.
class QtPdf {
public:
    explicit QtPdf(const QByteArray& d) : d_(d) {}

    bool read(QString& why)
    {
        const qsizetype sx = d_.lastIndexOf("startxref");
        if (sx < 0) return bad(why, "no cross-reference");
        qsizetype at = sx + 9;
        xref_ = number(at);
        if (xref_ < 0 || xref_ >= d_.size() || !d_.mid(xref_, 4).startsWith("xref")) return bad(why, "no xref table");
        at = xref_ + 4;
        // Subsections "first count" of 20-byte entries, up to the trailer.
        for (;;) {
            skipSpace(at);
            if (d_.mid(at, 7) == "trailer") break;
            const qint64 first = number(at), count = number(at);
            if (first < 0 || count < 0) return bad(why, "a broken xref table");
            skipSpace(at);
            for (qint64 i = 0; i < count; ++i, at += 20) {
                if (at + 20 > d_.size()) return bad(why, "a short xref table");
                if (d_.at(at + 17) == 'n') offsets_[first + i] = d_.mid(at, 10).toLongLong();
            }
        }
        const QByteArray trailer = d_.mid(at, sx - at);
        size_ = key(trailer, "/Size");
        root_ = key(trailer, "/Root");
        info_ = key(trailer, "/Info");
        if (size_ < 1 || root_ < 1) return bad(why, "an incomplete trailer");
        for (const auto& entry : offsets_) {
            const qint64 num = entry.first;
            QByteArray body = object(num);
            const qsizetype stream = body.indexOf("stream");
            if (stream >= 0) continue;  // a page is a dictionary alone
            qsizetype t = body.indexOf("/Type /Page");
            if (t < 0) continue;
            t += 11;
            if (t < body.size() && std::isalnum(static_cast<unsigned char>(body.at(t)))) continue;  // /Pages
            if (page_ > 0) return bad(why, "more than one page");
            page_ = num;
            pageBody_ = body;
        }
        if (page_ < 1) return bad(why, "no page");
        contents_ = key(pageBody_, "/Contents");
        if (contents_ < 1) return bad(why, "no page contents");
        return true;
    }

    // The page's content stream, inflated.
    bool content(QByteArray& out, QString& why) const
    {
        const QByteArray body = object(contents_);
        const qsizetype s = body.indexOf("stream");
        if (s < 0) return bad(why, "no content stream");
        const QByteArray dict = body.left(s);
        qint64 length = -1;
        const qsizetype l = dict.indexOf("/Length");
        if (l >= 0) {
            qsizetype at = l + 7;
            const qint64 v = number(dict, at);
            skipSpace(dict, at);
            if (dict.mid(at, 3) == "0 R") {
                QByteArray ref = object(v);
                qsizetype r = ref.indexOf("obj") + 3;
                length = r >= 3 ? number(ref, r) : -1;
            } else {
                length = v;
            }
        }
        qsizetype start = s + 6;
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        else if (start < body.size() && body.at(start) == '\n')
            ++start;
        if (length < 0 || start + length > body.size()) return bad(why, "a content stream of no length");
        const QByteArray raw = body.mid(start, length);
        if (!dict.contains("/FlateDecode")) {
            out = raw;
            return true;
        }
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return bad(why, "no inflater");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z.avail_in = static_cast<uInt>(raw.size());
        out.clear();
        char buf[65536];
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buf, static_cast<qsizetype>(sizeof buf - z.avail_out));
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) return bad(why, "a content stream that does not inflate");
        return true;
    }

    qint64 size() const { return size_; }
    qint64 root() const { return root_; }
    qint64 info() const { return info_; }
    qint64 xref() const { return xref_; }
    // The object the page's /Contents refers to.
    qint64 contents() const { return contents_; }

private:
    static bool bad(QString& why, const char* what)
    {
        why = QStringLiteral("The PDF page could not be composed: %1").arg(QLatin1String(what));
        return false;
    }
    static void skipSpace(const QByteArray& d, qsizetype& at)
    {
        while (at < d.size() && std::isspace(static_cast<unsigned char>(d.at(at)))) ++at;
    }
    void skipSpace(qsizetype& at) const { skipSpace(d_, at); }
    static qint64 number(const QByteArray& d, qsizetype& at)
    {
        skipSpace(d, at);
        if (at >= d.size() || !std::isdigit(static_cast<unsigned char>(d.at(at)))) return -1;
        qint64 v = 0;
        while (at < d.size() && std::isdigit(static_cast<unsigned char>(d.at(at))) && v < (qint64(1) << 50))
            v = v * 10 + (d.at(at++) - '0');
        return v;
    }
    qint64 number(qsizetype& at) const { return number(d_, at); }
    // The number after key in text ("/Size 18", "/Root 2 0 R" gives 2).
    static qint64 key(const QByteArray& text, const char* name)
    {
        qsizetype at = text.indexOf(name);
        if (at < 0) return -1;
        at += static_cast<qsizetype>(std::strlen(name));
        return number(text, at);
    }
    // "n 0 obj … endobj" of object n; empty when it is not where the table says.
    QByteArray object(qint64 n) const
    {
        const auto it = offsets_.find(n);
        if (it == offsets_.end() || it->second < 0 || it->second >= d_.size()) return {};
        const QByteArray head = QByteArray::number(n) + " 0 obj";
        if (d_.mid(it->second, head.size()) != head) return {};
        // Up to where the next object, or the table, begins: a stream may
        // hold any bytes.
        qint64 next = xref_;
        for (const auto& entry : offsets_)
            if (entry.second > it->second && entry.second < next) next = entry.second;
        const qsizetype end = d_.lastIndexOf("endobj", next);
        if (end < it->second) return {};
        return d_.mid(it->second, end + 6 - it->second);
    }

    const QByteArray& d_;
    std::map<qint64, qint64> offsets_;
    qint64 xref_ = -1, size_ = -1, root_ = -1, info_ = -1, page_ = -1, contents_ = -1;
    QByteArray pageBody_;
};

// Writes objects after Qt's document, counting offsets.
class ObjectWriter : public PdfContentSink {
public:
    ObjectWriter(QIODevice& out, qint64 offset, qint64 firstNumber) : out_(out), at_(offset), next_(firstNumber) {}

    bool write(const QByteArray& bytes)
    {
        if (!ok_) return false;
        if (out_.write(bytes) != bytes.size()) ok_ = false;
        at_ += bytes.size();
        return ok_;
    }
    bool addStream(const QByteArray& deflated) override
    {
        const qint64 n = next_++;
        offsets_.push_back(at_);
        numbers_.push_back(n);
        write(QByteArray::number(n) + " 0 obj\n<<\n/Length " + QByteArray::number(deflated.size()) +
              "\n/Filter /FlateDecode\n>>\nstream\n");
        write(deflated);
        return write("\nendstream\nendobj\n");
    }
    // The streams added since `from`, as references "a 0 R b 0 R …".
    qsizetype streams() const { return static_cast<qsizetype>(numbers_.size()); }
    QByteArray references(qsizetype from) const
    {
        QByteArray r;
        for (qsizetype i = from; i < streams(); ++i) {
            if (!r.isEmpty()) r += ' ';
            r += QByteArray::number(numbers_[static_cast<std::size_t>(i)]) + " 0 R";
        }
        return r;
    }
    qint64 at() const { return at_; }
    qint64 next() const { return next_; }
    const std::vector<qint64>& offsets() const { return offsets_; }
    bool ok() const { return ok_; }

private:
    QIODevice& out_;
    qint64 at_;
    qint64 next_;
    std::vector<qint64> offsets_, numbers_;
    bool ok_ = true;
};

QByteArray xrefEntry(qint64 offset)
{
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    return QByteArray(line, 20);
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
                 .arg(NumText::display(size_.width()), NumText::display(size_.height())));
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

void PdfDocument::addRawContent(RawContent generate)
{
    QPainter* p = painter();
    if (!p || !generate) return;
    // The mark is drawn untransformed and unclipped, in the page's own
    // units, so the content that takes its place is too.
    p->save();
    p->resetTransform();
    p->setClipping(false);
    p->setOpacity(1.0);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(1, 2, 3));
    p->drawRect(QRectF(markX(raw_.size()), -9000, 1, 1));
    p->restore();
    raw_.push_back(std::move(generate));
}

bool PdfDocument::writeDocument(QIODevice& out, QString& why)
{
    if (raw_.empty()) {
        return out.write(data_) == data_.size();
    }
    QtPdf qt(data_);
    QByteArray content;
    if (!qt.read(why) || !qt.content(content, why)) return false;
    // Qt's page cut at the marks, one piece more than there are marks.
    std::vector<QByteArray> pieces;
    qsizetype from = 0;
    for (std::size_t k = 0; k < raw_.size(); ++k) {
        const QByteArray mark = markText(k);
        const qsizetype at = content.indexOf(mark, from);
        if (at < 0) {
            why = QStringLiteral("The PDF page could not be composed: a mark is missing");
            return false;
        }
        pieces.push_back(content.mid(from, at + mark.size() - from));
        from = at + mark.size();
    }
    pieces.push_back(content.mid(from));
    content.clear();

    ObjectWriter w(out, 0, qt.size());
    w.write(data_);
    QByteArray contents = "[";
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const qsizetype first = w.streams();
        const QByteArray piece = pieces[k].isEmpty() ? QByteArray("\n") : pieces[k];
        w.addStream(qCompress(piece).mid(4));  // qCompress: a 4-byte length, then zlib
        if (k < raw_.size() && w.ok() && !raw_[k](w)) {
            if (w.ok()) why = QStringLiteral("The PDF page could not be composed: its content failed");
            return false;
        }
        if (contents.size() > 1) contents += ' ';
        contents += w.references(first);
    }
    contents += ']';
    // The page keeps its dictionary; what its /Contents refers to becomes,
    // in its new version, the array of the pieces and the new streams.
    const qint64 contentsAt = w.at();
    w.write(QByteArray::number(qt.contents()) + " 0 obj\n" + contents + "\nendobj\n");
    // The update's cross-reference section: that object, then the new streams.
    const qint64 xrefAt = w.at();
    QByteArray x = "xref\n" + QByteArray::number(qt.contents()) + " 1\n" + xrefEntry(contentsAt);
    x += QByteArray::number(qt.size()) + ' ' + QByteArray::number(w.streams()) + '\n';
    for (qint64 offset : w.offsets()) x += xrefEntry(offset);
    x += "trailer\n<<\n/Size " + QByteArray::number(w.next()) + "\n/Root " + QByteArray::number(qt.root()) + " 0 R\n";
    if (qt.info() > 0) x += "/Info " + QByteArray::number(qt.info()) + " 0 R\n";
    x += "/Prev " + QByteArray::number(qt.xref()) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return w.write(x);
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
