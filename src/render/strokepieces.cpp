#include "render/strokepieces.h"

#include "render/pixellines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Corvale {

namespace {

// Pieces whose rectangles meet become one (the first's segments to the
// last's): two strokes clipped to overlapping rectangles would blend the
// shared pixels twice.
void mergeMeetingPieces(std::vector<HaloPiece>& pieces)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i + 1 < pieces.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < pieces.size() && !merged; ++j)
                if (pieces[i].rect.intersects(pieces[j].rect)) {
                    pieces[i] = {pieces[i].first, pieces[j].last, pieces[i].rect | pieces[j].rect};
                    pieces.erase(pieces.begin() + std::ptrdiff_t(i) + 1, pieces.begin() + std::ptrdiff_t(j) + 1);
                    merged = true;
                }
    }
}

}  // namespace

// The pieces of the halo of chain c (count points, penWidth wide) not
// covered whole. A segment's pixels are those of its rectangle of the pen's
// width (flat at the chain's ends) and of the joins at its ends, within
// half the pen over the cosine of half the turn, and any pixel that meets
// them (its centre within 0.76 px); consecutive segments with such pixels
// make one piece, and pieces whose rectangles meet are one. False when the
// chain turns too sharply to tell: then the whole halo is drawn.
bool openHaloPieces(const double* c, int count, double penWidth, const CoveredPixels& hidden,
                    std::vector<HaloPiece>& pieces)
{
    pieces.clear();
    const int width = hidden.width(), height = hidden.height();
    const double half = penWidth / 2, edge = 0.76;
    QRect open;
    auto look = [&](int y, int x0, int x1) {
        if (!hidden.covered(y, x0, x1)) open |= QRect(x0, y, x1 - x0 + 1, 1);
    };
    for (int k = 1; k < count; ++k) {
        const double ax = c[2 * k - 2], ay = c[2 * k - 1], bx = c[2 * k], by = c[2 * k + 1];
        const double length = std::hypot(bx - ax, by - ay);
        if (!(length > 0.01)) return false;
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        const double nx = -uy * (half + edge), ny = ux * (half + edge);
        const double ex = ux * edge, ey = uy * edge;
        const double quad[8] = {ax - ex + nx, ay - ey + ny, bx + ex + nx, by + ey + ny,
                                bx + ex - nx, by + ey - ny, ax - ex - nx, ay - ey - ny};
        open = QRect();
        eachRunInside(quad, width, 0, height, look);
        for (const int j : {k - 1, k}) {
            if (j == 0 || j == count - 1) continue;  // the chain's flat ends
            const double vx = c[2 * j + 2] - c[2 * j], vy = c[2 * j + 3] - c[2 * j + 1];
            const double wx = c[2 * j] - c[2 * j - 2], wy = c[2 * j + 1] - c[2 * j - 1];
            const double lv = std::hypot(vx, vy), lw = std::hypot(wx, wy);
            if (!(lv > 0.01 && lw > 0.01)) return false;
            const double cosTurn = (vx * wx + vy * wy) / (lv * lw);
            if (!(cosTurn > 0)) return false;
            eachRunNear(c[2 * j], c[2 * j + 1], c[2 * j], c[2 * j + 1], half / std::sqrt((1 + cosTurn) / 2) + edge,
                        width, 0, height, look);
        }
        if (open.isNull()) continue;
        if (!pieces.empty() && pieces.back().last == k - 1)
            pieces.back().last = k, pieces.back().rect |= open;
        else
            pieces.push_back({k, k, open});
    }
    mergeMeetingPieces(pieces);
    return true;
}

void strokePixelsWithin(const StrokePixels& whole, const QRect& within, StrokePixels& out)
{
    out.clear();
    for (const StrokePixels::Run& r : whole.runs) {
        if (r.y < within.top() || r.y > within.bottom()) continue;
        const int x0 = std::max(r.x, within.left()), x1 = std::min(r.x + r.n - 1, within.right());
        if (x0 > x1) continue;
        out.runs.push_back({r.y, x0, x1 - x0 + 1, static_cast<std::uint32_t>(out.px.size())});
        const std::uint32_t* from = whole.px.data() + r.at + std::uint32_t(x0 - r.x);
        out.px.insert(out.px.end(), from, from + (x1 - x0 + 1));
    }
}

}  // namespace Corvale
