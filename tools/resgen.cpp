// Makes the program's resource files at build time:
//   resgen cursor <out.png>            the cross-hair cursor (hot spot 8, 7)
//   resgen icon <out.png>              the About picture, 128 × 128
//   resgen manual <in.html> <out.pdf>  the user manual from its text source
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

int fail(const char* what)
{
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    return 1;
}

// A thin black cross with a white rim, open in the middle, centred on the
// hot spot (8, 7) of a 17 × 15 picture.
bool drawCursor(const QString& out)
{
    QImage img(17, 15, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const int hx = 8, hy = 7;
    auto put = [&](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
            img.setPixel(x, y, c);
    };
    const QRgb black = qRgba(0, 0, 0, 255), white = qRgba(255, 255, 255, 255);
    // White rim first, then the black arms over it.
    for (int d = 2; d <= 8; ++d) {
        for (int s : {-1, 1}) {
            const int x = hx + s * d;
            const int y = hy + s * d;
            if (d <= 8) {
                put(x, hy - 1, white);
                put(x, hy + 1, white);
            }
            if (d <= 7) {
                put(hx - 1, y, white);
                put(hx + 1, y, white);
            }
        }
    }
    for (int d = 2; d <= 8; ++d)
        for (int s : {-1, 1}) {
            put(hx + s * d, hy, black);
            if (d <= 7)
                put(hx, hy + s * d, black);
        }
    put(hx, hy, black);  // the hot spot itself
    return img.save(out, "PNG");
}

// A stylised Mohr diagram: axes, the three circles of a stress state, a
// failure envelope touching the large circle and one plane's point.
bool drawIcon(const QString& out)
{
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Rounded tile.
    QLinearGradient bg(0, 0, 0, 128);
    bg.setColorAt(0, QColor(250, 250, 246));
    bg.setColorAt(1, QColor(222, 228, 236));
    p.setPen(QPen(QColor(120, 130, 150), 2));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(3, 3, 122, 122), 18, 18);

    const double axisY = 92;  // τ = 0
    // Axes.
    p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, axisY), QPointF(116, axisY));
    p.drawLine(QPointF(24, axisY + 10), QPointF(24, 14));

    // Circles: σ3 = 40, σ2 = 62, σ1 = 108 (pixels along the axis).
    auto circle = [&](double a, double b, const QColor& pen, const QColor& fill) {
        const double c = (a + b) / 2, r = (b - a) / 2;
        QPainterPath path;
        path.moveTo(a, axisY);
        path.arcTo(QRectF(c - r, axisY - r, 2 * r, 2 * r), 180, -180);
        path.closeSubpath();
        p.setBrush(fill);
        p.setPen(QPen(pen, 2.4));
        p.drawPath(path);
    };
    circle(40, 108, QColor(20, 20, 20), QColor(0, 0, 255, 28));
    circle(62, 108, QColor(20, 20, 20), Qt::transparent);
    circle(40, 62, QColor(20, 20, 20), Qt::transparent);

    // Envelope rising at 25° and touching the large circle (centre 74,
    // radius 34) at the point of the plane that fails.
    const double a = 25.0 / 57.2957795131, cx = 74, r = 34;
    const QPointF pt(cx - r * std::sin(a), axisY - r * std::cos(a));
    const QPointF dir(std::cos(a), -std::sin(a));
    const double t0 = (24 - pt.x()) / dir.x(), t1 = (116 - pt.x()) / dir.x();
    p.setPen(QPen(QColor(200, 40, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pt + t0 * dir, pt + t1 * dir);

    // That plane's point.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(pt, 5, 5);

    // σ and τ marks.
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(15);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(100, axisY + 2, 22, 20), Qt::AlignCenter, QStringLiteral("σ"));
    p.drawText(QRectF(28, 8, 20, 20), Qt::AlignCenter, QStringLiteral("τ"));
    p.end();
    return img.save(out, "PNG");
}

bool renderManual(const QString& in, const QString& out)
{
    QFile source(in);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString html = QString::fromUtf8(source.readAll());

    QPdfWriter writer(out);
    writer.setTitle(QStringLiteral("Corvale User's Manual"));
    writer.setCreator(QStringLiteral("Corvale"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QTextDocument doc;
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(10);
    doc.setDefaultFont(base);
    doc.setHtml(html);
    doc.print(&writer);  // lays the text out on A4 pages with page numbers
    return QFile::exists(out);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("cursor"))
        return drawCursor(args[2]) ? 0 : fail("cannot write the cursor picture");
    if (args.size() == 3 && args[1] == QLatin1String("icon"))
        return drawIcon(args[2]) ? 0 : fail("cannot write the About picture");
    if (args.size() == 4 && args[1] == QLatin1String("manual"))
        return renderManual(args[2], args[3]) ? 0 : fail("cannot render the manual");
    return fail("usage: resgen cursor|icon <out.png> | resgen manual <in.html> <out.pdf>");
}
