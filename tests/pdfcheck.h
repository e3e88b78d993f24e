// Reading PDF files back in tests: page boxes, page count, document
// information strings, and a rendering of page 1 at 72 dpi (one pixel per
// point) by pdftoppm.
#pragma once

#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <vector>

#include <zlib.h>

#include <map>

namespace pdfcheck {

inline QList<QRectF> mediaBoxes(const QByteArray& pdf)
{
    static const QRegularExpression re(QStringLiteral(
        R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    QList<QRectF> boxes;
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        boxes << QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0);
    }
    return boxes;
}

inline int pageObjects(const QByteArray& pdf)
{
    static const QRegularExpression re(QStringLiteral(R"(/Type\s*/Page(?![a-zA-Z]))"));
    int n = 0;
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// The value of a literal string entry such as /Creator (...) of the
// document information, decoded from PDFDocEncoding or UTF-16BE.
inline QString infoString(const QByteArray& pdf, const QByteArray& key)
{
    int i = pdf.indexOf("/" + key);
    if (i < 0) return QStringLiteral("<missing>");
    i += key.size() + 1;
    while (i < pdf.size() && (pdf[i] == ' ' || pdf[i] == '\n' || pdf[i] == '\r')) ++i;
    if (i >= pdf.size()) return QStringLiteral("<missing>");
    QByteArray raw;
    if (pdf[i] == '<') {  // hex string
        const int end = pdf.indexOf('>', i);
        raw = QByteArray::fromHex(pdf.mid(i + 1, end - i - 1));
    } else if (pdf[i] == '(') {
        int depth = 1;
        for (++i; i < pdf.size() && depth > 0; ++i) {
            char c = pdf[i];
            if (c == '\\' && i + 1 < pdf.size()) {
                char e = pdf[++i];
                if (e >= '0' && e <= '7') {
                    int v = 0, k = 0;
                    while (k < 3 && i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '7') {
                        v = v * 8 + (pdf[i] - '0');
                        ++i;
                        ++k;
                    }
                    --i;
                    raw += char(v);
                } else if (e == 'n') raw += '\n';
                else if (e == 'r') raw += '\r';
                else if (e == 't') raw += '\t';
                else raw += e;
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) break;
            raw += c;
        }
    } else {
        return QStringLiteral("<not a string>");
    }
    if (raw.startsWith("\xFE\xFF")) {
        QString s;
        for (int k = 2; k + 1 < raw.size(); k += 2)
            s += QChar(char16_t((uchar(raw[k]) << 8) | uchar(raw[k + 1])));
        return s;
    }
    return QString::fromLatin1(raw);
}

// The body of every object "n 0 obj … endobj" by number; a later version
// of an object (an update appended to the file) replaces an earlier one.
inline std::map<int, QByteArray> objects(const QByteArray& pdf)
{
    std::map<int, QByteArray> out;
    static const QRegularExpression head(QStringLiteral(R"((?:^|[\r\n])(\d+) 0 obj)"));
    const QString text = QString::fromLatin1(pdf);
    auto it = head.globalMatch(text);
    std::vector<std::pair<int, qsizetype>> found;
    while (it.hasNext()) {
        const auto m = it.next();
        found.emplace_back(m.captured(1).toInt(), m.capturedEnd(0));
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        // Up to the next object's head (a stream may hold any bytes).
        const qsizetype end = k + 1 < found.size() ? found[k + 1].second : pdf.size();
        const QByteArray span = pdf.mid(found[k].second, end - found[k].second);
        out[found[k].first] = span.left(span.lastIndexOf("endobj"));
    }
    return out;
}

// The data of a stream object, inflated when it is Flate-compressed.
inline QByteArray streamData(const std::map<int, QByteArray>& objs, const QByteArray& body)
{
    const qsizetype s = body.indexOf("stream");
    if (s < 0) return {};
    const QByteArray dict = body.left(s);
    static const QRegularExpression lengthRe(QStringLiteral(R"(/Length\s+(\d+)(\s+0\s+R)?)"));
    const auto m = lengthRe.match(QString::fromLatin1(dict));
    if (!m.hasMatch()) return {};
    qsizetype length = m.captured(1).toLongLong();
    if (!m.captured(2).isEmpty()) {
        const auto ref = objs.find(m.captured(1).toInt());
        length = ref == objs.end() ? -1 : ref->second.trimmed().toLongLong();
    }
    qsizetype start = s + 6;
    if (body.mid(start, 2) == "\r\n") start += 2;
    else if (body.mid(start, 1) == "\n") start += 1;
    const QByteArray raw = body.mid(start, length);
    if (!dict.contains("/FlateDecode")) return raw;
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, static_cast<qsizetype>(sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray("<does not inflate>");
}

// The content of the (one) page: its content stream, or the streams of its
// content array one after another, inflated.
inline QByteArray pageContent(const QByteArray& pdf)
{
    const auto objs = objects(pdf);
    static const QRegularExpression pageRe(QStringLiteral(R"(/Type\s*/Page(?![a-zA-Z]))"));
    static const QRegularExpression contentsRe(QStringLiteral(R"(/Contents\s+(\d+)\s+0\s+R)"));
    static const QRegularExpression refRe(QStringLiteral(R"((\d+)\s+0\s+R)"));
    for (const auto& [num, body] : objs) {
        const qsizetype stream = body.indexOf("stream");
        const QString dict = QString::fromLatin1(stream < 0 ? body : body.left(stream));
        if (!pageRe.match(dict).hasMatch()) continue;
        const auto c = contentsRe.match(dict);
        if (!c.hasMatch()) return {};
        const auto it = objs.find(c.captured(1).toInt());
        if (it == objs.end()) return {};
        const QByteArray target = it->second.trimmed();
        if (!target.startsWith("[")) return streamData(objs, target);
        QByteArray all;
        auto refs = refRe.globalMatch(QString::fromLatin1(target));
        while (refs.hasNext()) {
            const auto r = refs.next();
            const auto s = objs.find(r.captured(1).toInt());
            if (s != objs.end()) all += streamData(objs, s->second);
        }
        return all;
    }
    return {};
}

// The output of a poppler tool (pdfinfo, pdffonts) on a file; empty when
// the tool is missing or fails.
inline QString popplerTool(const char* name, const QString& pdfFile)
{
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {pdfFile});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A word of a PDF page's text and its box in points from the page's top
// left corner, as pdftotext -bbox reads them.
struct Word {
    QString text;
    QRectF box;
};

// The words of page 1; empty when pdftotext is missing or fails.
inline QList<Word> words(const QString& pdfFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), pdfFile, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<Word> out;
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        out << Word{m.captured(5), QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)};
    }
    return out;
}

// Renders page 1 of a PDF file at 72 dpi.
inline QImage render(const QString& pdfFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) return {};
    const QString prefix = pdfFile + QStringLiteral("-page");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdfFile, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QImage img(prefix + QStringLiteral(".png"));
    QFile::remove(prefix + QStringLiteral(".png"));
    return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace pdfcheck
