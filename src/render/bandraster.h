// The band rasteriser of the print picture: the pixels of wide chains of
// lines, discs and rings within a band of rows, from the area each covers.
//
// Qt strokes a wide antialiased chain of lines slowly (about 0.7 ms for a
// great circle at 300 dpi), so the picture's chains and dots get their
// pixels here: the share of each pixel that the shape's outline encloses,
// blended into the picture with the raster paint's arithmetic. A chain of
// lines stroked with flat ends and mitred joins is one rectangle per
// segment and the mitre wedge on the outer side of each join. Qt's
// rasterizer adds up the areas of what its outline encloses, so where two
// rectangles overlap on the inner side of a join a pixel that lies partly
// outside the stroke counts the overlap twice; the pixels here do the same,
// and come out within a few levels of Qt's. A dot is a polygon of many
// corners with the circle's area; its outline is the true ring, where Qt's
// stroker, which offsets the ellipse's curves approximately, leaves it a
// few percent thinner.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvale {

// Qt's default mitre limit, in half pen widths: a sharper join is bevelled.
constexpr double kMiterLimit = 2;

// One shape of the planes, in the picture's pixels.
struct PictureShape {
    enum Kind : std::uint8_t { Chain, Disc, Ring, Other };
    Kind kind = Other;
    std::uint32_t colour = 0;          // premultiplied
    double top = 0, bottom = 0;        // the rows it may reach
    double x = 0, y = 0, r = 0;        // disc or ring: centre and radius; chain: see step
    double half = 0;                   // chain or ring: half the pen
    std::size_t first = 0, count = 0;  // chain: its points; other: its op
    // A chain's most change of height from a point to the next (infinite
    // when it has gaps), kept in r.
    double step() const { return r; }
};

// The pixels of shapes in one band of rows of the picture. Each shape's
// polygons add their signed area, cell by cell, to an accumulation buffer
// (a cell's value is the change of coverage from the pixel to its left);
// the running sums along a row are the coverage. The coverage of a row
// depends only on the shape's edges in that row, so a band's pixels are
// those of the picture drawn whole.
//
// The areas are whole numbers of kUnit-ths of a pixel, and the corners'
// heights are rounded to that grid: each piece of an edge in a row adds
// exactly its height over its cells, so a polygon's cells in a row add up
// to exactly 0 and it changes the coverage of no pixel its outline does
// not meet. Leaving out a polygon that meets only pixels covered whole by
// the shapes after it then changes no other pixel, to the last bit.
class BandRaster {
public:
    // Rows top to bottom of the image of `width` pixels at bits.
    void begin(uchar* bits, qsizetype bytesPerLine, int width, int top, int bottom);
    // From now on the shapes are not blended: bit x of row y − top of
    // `covers` (`words` words a row) is set where a shape of an opaque
    // colour covers the pixel whole (blending would write its colour there).
    void coverInto(std::uint64_t* covers, std::size_t words);
    // Since coverInto or the last call: whether a shape changed a pixel
    // not covered whole there (its coverage there above 0), that is, shows.
    bool takeShows()
    {
        const bool shows = shows_;
        shows_ = false;
        return shows;
    }

    // Since begin or the last call: whether a shape blended changed a pixel.
    bool takeChanged()
    {
        const bool changed = changed_;
        changed_ = false;
        return changed;
    }

    // An open chain of `count` points stroked with flat ends and mitred
    // joins, half pen `half`; a point of NaN is a gap between parts of it.
    // `step`: the most a point's height differs from the one before (no
    // gap between), so that the segments that cannot reach the band are
    // passed over together.
    void chain(const double* xy, std::size_t count, double half, double step, std::uint32_t colour);

    // The disc of radius r about (x, y).
    void disc(double x, double y, double r, std::uint32_t colour);

    // The circle of radius r about (x, y) stroked with half pen `half`.
    void ring(double x, double y, double r, double half, std::uint32_t colour);

private:
    // The steps of a shape, each used only by the rasteriser itself (in
    // bandraster.cpp, where they are defined inline).
    struct P {
        double x, y;
    };
    struct Span {
        int lo, hi;
    };

    // The outer side of the join at v of a segment in direction up and the
    // next one in direction u: the mitre wedge, else the bevel.
    inline void join(P v, P up, P u, double half);

    inline void circle(double x, double y, double r, double sign);

    // Adds sign × the polygon's coverage.
    inline void polygon(const P* p, int n, double sign);

    inline void edge(double x0, double y0, double x1, double y1, double sign);

    // A piece of an edge within row y from x = xa to xb, d its height with
    // the edge's sign (in kUnit-ths of a pixel): parts left of the picture
    // count at its first column, parts right of it not at all.
    inline void rowPiece(int y, double xa, double xb, std::int64_t d);

    // font-rs style accumulation of the piece from x0 to x1 (x0 ≤ x1), its
    // cells adding up to d exactly.
    inline void cells(int y, double x0, double x1, std::int64_t d);

    // Ends a convex piece of the shape: the cells it touched in a row are
    // one run (its inside lies between its edges), where the running sum
    // of its cells starts and ends at 0. The runs of a row are kept joined
    // where they meet.
    inline void settle();

    // Blends the shape into the picture as the raster paint blends a solid
    // colour (source over) with the coverage of each pixel, the running sum
    // of the cells along each run of the row, and empties the cells.
    inline void blend(std::uint32_t colour);

    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    std::uint64_t* covers_ = nullptr;  // see coverInto
    bool shows_ = false;               // see takeShows
    bool changed_ = false;             // see takeChanged
    std::size_t coverWords_ = 0;
    int width_ = 0, top_ = 0, bottom_ = 0, stride_ = 0;
public:
    static constexpr int kUnitBits = 22;
    static constexpr std::int64_t kUnit = std::int64_t(1) << kUnitBits;  // a pixel's height, and its area

private:
    std::vector<std::uint32_t> acc_;         // per row of the band, width + 3 cells (kUnit-ths, wrapping)
    std::vector<int> lo_, hi_;               // per row, the cells the piece touched
    int rowMin_ = 0, rowMax_ = -1;           // the rows the piece touched
    std::vector<std::vector<Span>> spans_;   // per row, the runs of cells the shape touched
    int shapeRowMin_ = 0, shapeRowMax_ = -1; // the rows the shape touched
    std::vector<std::vector<P>> unitCircles_;  // by number of corners, a polygon's corners on the unit circle
    struct CircleSize {
        double r = -1, step = 0, rc = 0;  // radius; angle between corners, and their radius
        int corners = 0;
    };
    std::array<CircleSize, 4> sizes_;  // the polygons of the last radii drawn
    std::size_t nextSize_ = 0;
};

}  // namespace Corvale
