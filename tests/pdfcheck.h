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
