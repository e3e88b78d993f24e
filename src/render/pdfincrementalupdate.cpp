/*
 * Turns a one-page document written by QPdfWriter into the page that carries the program's own
 * content. The constructor runs read() once: it parses the classic cross-reference table and
 * trailer, finds the single page and its content stream, inflates that stream and cuts it after
 * each mark. Any failed check goes through mismatched(), which records why and leaves matches()
 * false. write() is const and can run repeatedly. It copies Qt's bytes unchanged and appends an
 * incremental update in which the pieces and the caller's streams alternate. After them come a new
 * version of the /Contents object and a cross-reference section chained to Qt's.
 */
#include "render/pdfincrementalupdate.h"

#include <QColor>
#include <QIODevice>
#include <QPainter>
#include <QRectF>

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Corvale {

namespace {

// Each mark gets its own x far left of the page: k = 0 gives −9001, k = 1 gives −9002. drawMark
// and markText both go through this, so the text searched for is the one drawn.
double markX(std::size_t k) { return -9001.0 - static_cast<double>(k); }

void skipSpace(const QByteArray& d, qsizetype& at)
{
    while (at < d.size() && std::isspace(static_cast<unsigned char>(d.at(at)))) ++at;
}

// The unsigned number at `at` (after spaces), -1 when there is none.
qint64 number(const QByteArray& d, qsizetype& at)
{
    skipSpace(d, at);
    if (at >= d.size() || !std::isdigit(static_cast<unsigned char>(d.at(at)))) return -1;
    qint64 v = 0;
    // Accumulation stops once v reaches 2^50, so an overlong digit run cannot overflow; digits
    // past that point stay unread at `at`.
    while (at < d.size() && std::isdigit(static_cast<unsigned char>(d.at(at))) && v < (qint64(1) << 50))
        v = v * 10 + (d.at(at++) - '0');
    return v;
}

// The number after key in text ("/Size 18", "/Root 2 0 R" gives 2).
qint64 key(const QByteArray& text, const char* name)
{
    // Only the first occurrence counts, and number() stops at the space. So "/Root 2 0 R" gives 2,
    // and "/Contents [" gives −1.
    qsizetype at = text.indexOf(name);
    if (at < 0) return -1;
    at += static_cast<qsizetype>(std::strlen(name));
    return number(text, at);
}

// Writes objects after Qt's document, counting offsets.
class ObjectWriter : public PdfContentSink {
public:
    ObjectWriter(QIODevice& out, qint64 firstNumber) : out_(out), next_(firstNumber) {}

    bool write(const QByteArray& bytes)
    {
        // After the first failed write every later one is skipped, so ok_ stays false through to
        // the final result.
        if (!ok_) return false;
        if (out_.write(bytes) != bytes.size()) ok_ = false;
        at_ += bytes.size();
        return ok_;
    }
    bool addStream(const QByteArray& deflated) override
    {
        // Numbering starts at Qt's /Size, so new objects never reuse an existing number. The
        // offset is taken before the header, because the table must point at "n 0 obj".
        const qint64 n = next_++;
        offsets_.push_back(at_);
        numbers_.push_back(n);
        write(QByteArray::number(n) + " 0 obj\n<<\n/Length " + QByteArray::number(deflated.size()) +
              "\n/Filter /FlateDecode\n>>\nstream\n");
        write(deflated);
        return write("\nendstream\nendobj\n");
    }
    qsizetype streams() const { return static_cast<qsizetype>(numbers_.size()); }
    // The streams added since `from`, as references "a 0 R b 0 R …".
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
    qint64 at_ = 0;
    qint64 next_;
    std::vector<qint64> offsets_, numbers_;
    bool ok_ = true;
};

QByteArray xrefEntry(qint64 offset)
{
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    // A table entry is exactly 20 bytes: a 10-digit offset, a space, generation 00000, a space,
    // "n", a space and a newline. The buffer's extra room is for snprintf's terminator.
    return QByteArray(line, 20);
}

}  // namespace

void PdfIncrementalUpdate::drawMark(QPainter& painter, std::size_t k)
{
    // save/restore leaves the caller's pen, brush, clip and transform as they were around the
    // mark.
    painter.save();
    painter.resetTransform();
    painter.setClipping(false);
    painter.setOpacity(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(1, 2, 3));
    painter.drawRect(QRectF(markX(k), -9000, 1, 1));
    painter.restore();
}

QByteArray PdfIncrementalUpdate::markText(std::size_t k)
{
    return QByteArray::number(static_cast<qlonglong>(markX(k))) + " -9000 1 1 re\nf\n";
}

PdfIncrementalUpdate::PdfIncrementalUpdate(const QByteArray& qtDocument, std::size_t marks) : d_(qtDocument)
{
    // A partly built cut is dropped on failure, so no pieces remain beside a mismatch.
    if (!read(marks)) pieces_.clear();
}

bool PdfIncrementalUpdate::mismatched(const QString& what)
{
    mismatch_ = what;
    return false;
}

bool PdfIncrementalUpdate::read(std::size_t marks)
{
    // The classic cross-reference table at startxref.
    const qsizetype sx = d_.lastIndexOf("startxref");
    if (sx < 0) return mismatched(QStringLiteral("no startxref"));
    // 9 is the length of "startxref". lastIndexOf finds the last one, the offset of the newest
    // section.
    qsizetype at = sx + 9;
    xref_ = number(d_, at);
    if (xref_ < 0 || xref_ >= d_.size()) return mismatched(QStringLiteral("startxref points outside the file"));
    if (!d_.mid(xref_, 4).startsWith("xref"))
        return mismatched(QStringLiteral("startxref points at no classic cross-reference table "
                                         "(a cross-reference stream?)"));
    at = xref_ + 4;
    // Subsections "first count" of 20-byte entries, up to the trailer.
    for (;;) {
        skipSpace(d_, at);
        if (d_.mid(at, 7) == "trailer") break;
        const qint64 first = number(d_, at), count = number(d_, at);
        if (first < 0 || count < 0) return mismatched(QStringLiteral("a cross-reference table without a trailer"));
        skipSpace(d_, at);
        // Byte 17 of an entry is its type. Only in-use entries ('n') are recorded, from the first
        // 10 digits; for example "0000000015 00000 n \n" records offset 15.
        for (qint64 i = 0; i < count; ++i, at += 20) {
            if (at + 20 > d_.size()) return mismatched(QStringLiteral("a short cross-reference table"));
            if (d_.at(at + 17) == 'n') offsets_[first + i] = d_.mid(at, 10).toLongLong();
        }
    }
    // The trailer.
    const QByteArray trailer = d_.mid(at, sx - at);
    size_ = key(trailer, "/Size");
    root_ = key(trailer, "/Root");
    info_ = key(trailer, "/Info");
    if (size_ < 1 || root_ < 1) return mismatched(QStringLiteral("a trailer without /Size or /Root"));
    // Every object where the table says, and one page.
    qint64 page = -1;
    QByteArray pageBody;
    for (const auto& entry : offsets_) {
        const QByteArray body = object(entry.first);
        if (body.isEmpty())
            return mismatched(QStringLiteral("object %1 is not where the cross-reference table says").arg(entry.first));
        // Stream objects are skipped because their data may hold the bytes "/Type /Page".
        if (body.contains("stream")) continue;  // a page is a dictionary alone
        qsizetype t = body.indexOf("/Type /Page");
        if (t < 0) continue;
        t += 11;
        // 11 is the length of "/Type /Page". A letter or digit right after it means a longer name
        // such as /Pages.
        if (t < body.size() && std::isalnum(static_cast<unsigned char>(body.at(t)))) continue;  // /Pages
        if (page > 0) return mismatched(QStringLiteral("more than one page"));
        page = entry.first;
        pageBody = body;
    }
    if (page < 1) return mismatched(QStringLiteral("no page object"));
    // An array "[a 0 R b 0 R]" yields −1 here, because number() finds no digit at "[".
    contents_ = key(pageBody, "/Contents");
    if (contents_ < 1) return mismatched(QStringLiteral("a page whose /Contents is not one stream reference"));
    QByteArray content;
    if (!inflatedContent(content)) return false;
    // Qt's content cut after each mark, one piece more than there are marks.
    qsizetype from = 0;
    for (std::size_t k = 0; k < marks; ++k) {
        const QByteArray mark = markText(k);
        // Each search starts after the previous mark, so the marks must appear in drawing order.
        // Piece k ends with mark k's own text.
        const qsizetype found = content.indexOf(mark, from);
        if (found < 0) return mismatched(QStringLiteral("mark %1 is missing from the page's content").arg(k));
        pieces_.push_back(content.mid(from, found + mark.size() - from));
        from = found + mark.size();
    }
    // There is always one piece more than marks; with no marks the whole content is a single
    // piece.
    pieces_.push_back(content.mid(from));
    return true;
}

QByteArray PdfIncrementalUpdate::object(qint64 n) const
{
    const auto it = offsets_.find(n);
    if (it == offsets_.end() || it->second < 0 || it->second >= d_.size()) return {};
    const QByteArray head = QByteArray::number(n) + " 0 obj";
    if (d_.mid(it->second, head.size()) != head) return {};
    // Up to where the next object, or the table, begins: a stream may hold
    // any bytes.
    qint64 next = xref_;
    // The object ends before the next larger offset or the table. Searching backward from there
    // finds the object's own "endobj" even when its stream data contains those bytes. With offsets
    // 15 and 120 and the table at 300, the object at 15 ends at the last "endobj" before 120.
    for (const auto& entry : offsets_)
        if (entry.second > it->second && entry.second < next) next = entry.second;
    const qsizetype end = d_.lastIndexOf("endobj", next);
    if (end < it->second) return {};
    return d_.mid(it->second, end + 6 - it->second);
}

bool PdfIncrementalUpdate::inflatedContent(QByteArray& out)
{
    const QByteArray body = object(contents_);
    const qsizetype s = body.indexOf("stream");
    if (s < 0) return mismatched(QStringLiteral("the page's /Contents is not a stream"));
    const QByteArray dict = body.left(s);
    qint64 length = -1;
    const qsizetype l = dict.indexOf("/Length");
    if (l >= 0) {
        qsizetype at = l + 7;
        const qint64 v = number(dict, at);
        skipSpace(dict, at);
        // An indirect /Length "n 0 R" is read from the referenced object, as the number after its
        // "obj".
        if (dict.mid(at, 3) == "0 R") {
            const QByteArray ref = object(v);
            qsizetype r = ref.indexOf("obj") + 3;
            length = r >= 3 ? number(ref, r) : -1;
        } else {
            length = v;
        }
    }
    qsizetype start = s + 6;
    // The stream keyword is followed by CRLF or LF; the data begins after it.
    if (body.mid(start, 2) == "\r\n")
        start += 2;
    else if (start < body.size() && body.at(start) == '\n')
        ++start;
    if (length < 0 || start + length > body.size())
        return mismatched(QStringLiteral("a content stream without a usable /Length"));
    const QByteArray raw = body.mid(start, length);
    if (!dict.contains("/Filter")) {
        out = raw;
        return true;
    }
    if (!dict.contains("/FlateDecode")) return mismatched(QStringLiteral("a content stream under another filter"));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return mismatched(QStringLiteral("no inflater"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    out.clear();
    char buf[65536];
    int rc = Z_OK;
    // The content is inflated in 64 KiB chunks until zlib stops returning Z_OK. Only Z_STREAM_END
    // counts as a complete stream; a truncated or corrupt one ends in a mismatch.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, static_cast<qsizetype>(sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return mismatched(QStringLiteral("a content stream that does not inflate"));
    return true;
}

bool PdfIncrementalUpdate::write(QIODevice& out, const Content& content, QString& why) const
{
    if (!matches()) {
        why = QStringLiteral("The PDF page could not be composed: %1").arg(mismatch_);
        return false;
    }
    ObjectWriter w(out, size_);
    // Qt's bytes go first, so w.at() gives offsets into the whole output.
    w.write(d_);
    QByteArray contents = "[";
    const std::size_t marks = pieces_.size() - 1;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        const qsizetype first = w.streams();
        // An empty piece becomes "\n", so every piece still yields a stream and a reference.
        const QByteArray piece = pieces_[k].isEmpty() ? QByteArray("\n") : pieces_[k];
        // qCompress prefixes a 4-byte length; what remains is a zlib stream, which /FlateDecode
        // reads.
        w.addStream(qCompress(piece).mid(4));  // qCompress: a 4-byte length, then zlib
        // Content is asked for only after pieces 0 to marks − 1. A failed write skips it and
        // leaves why empty; the false result then comes from the final write.
        if (k < marks && w.ok() && !content(k, w)) {
            if (w.ok()) why = QStringLiteral("The PDF page could not be composed: its content failed");
            return false;
        }
        if (contents.size() > 1) contents += ' ';
        // With Qt's /Size 18 and one mark whose content adds two streams, this gives "[18 0 R 19 0
        // R 20 0 R 21 0 R]": piece 0, the two content streams, then piece 1.
        contents += w.references(first);
    }
    contents += ']';
    // The page keeps its dictionary; what its /Contents refers to becomes,
    // in its new version, the array of the pieces and the new streams.
    const qint64 contentsAt = w.at();
    // The number and generation are those of Qt's content stream. Readers take the newest
    // section's entry, so the array replaces the stream and the page dictionary stays untouched.
    w.write(QByteArray::number(contents_) + " 0 obj\n" + contents + "\nendobj\n");
    // The update's cross-reference section: that object, then the new streams.
    const qint64 xrefAt = w.at();
    // There are two subsections: one entry for the /Contents object, then the new streams numbered
    // consecutively from size_.
    QByteArray x = "xref\n" + QByteArray::number(contents_) + " 1\n" + xrefEntry(contentsAt);
    x += QByteArray::number(size_) + ' ' + QByteArray::number(w.streams()) + '\n';
    for (qint64 offset : w.offsets()) x += xrefEntry(offset);
    // /Size is one past the highest object number, e.g. 18 + 4 = 22.
    x += "trailer\n<<\n/Size " + QByteArray::number(w.next()) + "\n/Root " + QByteArray::number(root_) + " 0 R\n";
    if (info_ > 0) x += "/Info " + QByteArray::number(info_) + " 0 R\n";
    // /Prev leads readers to Qt's table for every object this section does not list.
    x += "/Prev " + QByteArray::number(xref_) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return w.write(x);
}

}  // namespace Corvale
