// What the tests of the drawing surface share: a white image of a given
// resolution, the largest channel difference of two pictures, and drawing
// every band of rows at once, each on a thread of its own.
#pragma once

#include "render/surface.h"
#include "model/parallel.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace surfacefixture {

constexpr double kPi = 3.141592653589793;

inline QImage whiteImage(int w = 100, int h = 100, int dpi = 72)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    return img;
}

inline bool isWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// The largest difference of a colour channel between two pictures of one size.
inline int worstChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Calls draw(g, top, bottom) for every band of `edges` (from rowBands, so
// not empty only where g can be drawn in bands) at once, each from a
// thread of its own with the surface drawBand gives it.
inline void drawInBands(Corvale::PainterSurface& g, const std::vector<int>& edges,
                        const std::function<void(Corvale::Surface& g, double top, double bottom)>& draw)
{
    if (edges.size() < 2) return;
    g.beginBands();
    const int bands = static_cast<int>(edges.size()) - 1;
    Corvale::runTogether(bands, [&](int k) { g.drawBand(edges[std::size_t(k)], edges[std::size_t(k) + 1], draw); });
}

}  // namespace surfacefixture
