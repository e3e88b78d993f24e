// What each plane of a layer drawn in its plain form draws, read once for a
// paint (LayerTable): the orientation its great circle and pole are drawn
// at, among the layer's distinct ones, its colour, and the cells where the
// pictures of its dots fall. Planes of one orientation draw the same great
// circle; dots of one kind in the same cells (and, for a pole, the same
// colour) draw the same pictures. The paint that draws the same planes many
// times over some pixels (stereonetdirty.cpp) works out each such shape
// once. Defined in stereonettable.cpp.
#pragma once

#include "model/bigmemory.h"
#include "render/dirtypixels.h"
#include "tensorwindow/stereonetplanes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Corvale::StereonetPaint {

// Where the pictures of a dot fall, as the surface places the circles it
// draws (PointPictures::pictureCell): the pixel and quarter-pixel phase,
// and the dot's kind. Dots with the same key (and colour) draw the same
// pictures at the same pixels.
namespace DotCells {
// The kinds of dot a plane draws, in the order it draws them.
enum Kind { Shear, Traction, Pole };
constexpr std::uint64_t kNone = 0;  // no dot drawn (or none on any image)
constexpr std::uint64_t kOwn = 1;   // drawn, but its pictures fall in cells of their own
// The key of a dot of this kind drawn at (x, y) (drawShearDot,
// drawTractionDot, drawPoleDot): 36 bits.
std::uint64_t of(Kind kind, double x, double y);
// The pixel of its cells, within a pixel of the one under its point
// (false for kNone and kOwn).
bool pixel(std::uint64_t key, int& x, int& y);
}  // namespace DotCells

class LayerTable {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    // A great circle of its own: the planes spread over so many
    // orientations that they are not gathered into the distinct ones (its
    // strike and dip are kept with the item, row()).
    static constexpr std::uint32_t kOwn = kNone - 1;
    struct Item {
        std::uint32_t orientation;           // of its great circle: among orientations(), kOwn or kNone
        Color colour;
        std::uint64_t shear, traction, pole;  // DotCells
        bool drawn;                           // false: the plane draws nothing
    };
    struct Orientation {
        double strike, dip;   // as the plane's row shows them
        std::uint64_t pole;   // DotCells of its pole
        Color low, high;      // channel by channel, the least and the most of their colours
    };
    // A sample of this many planes spread over the layer tells whether its
    // orientations repeat: when so few of those read meet an orientation
    // met before that the planes come to fewer than two per orientation,
    // each plane's great circle is one of its own (kOwn).
    static constexpr std::int64_t kSample = 4096;
    // Reads items 1..count of a layer in its plain form, over the cores;
    // when they draw great circles of their own, none (they are read when
    // asked, readRest, or where they are drawn).
    void build(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in);
    // Reads the items before firstRead(), over the cores.
    void readRest(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in);
    std::int64_t count() const { return static_cast<std::int64_t>(items_.size()); }
    // The first item read: items firstRead()..count() are in the table
    // (1, or count() + 1 before readRest).
    std::int64_t firstRead() const { return firstRead_; }
    // Item k (firstRead..count).
    const Item& item(std::int64_t k) const { return items_[static_cast<std::size_t>(k - 1)]; }
    const std::vector<Orientation>& orientations() const { return orientations_; }
    // Whether the items draw great circles of their own (kOwn), and the
    // strike and dip of item k's as its row shows them.
    bool ownCircles() const { return !rows_.empty(); }
    const double* row(std::int64_t k) const { return rows_[static_cast<std::size_t>(k - 1)].data(); }

private:
    std::vector<std::array<double, 2>, DefaultInitAllocator<std::array<double, 2>>> rows_;  // when own
    // Left unwritten until read: every item is written as it is read.
    std::vector<Item, DefaultInitAllocator<Item>> items_;
    std::vector<Orientation> orientations_;
    std::int64_t firstRead_ = 1;
};

struct KeptSteps;  // stereonetdirty.cpp

// The room a redraw over dirty pixels works in (stereonetdirty.cpp): the
// layer's table, the dots met near the dirty pixels, the dot each item
// draws there, the shapes worked out, and what they blend into each pixel.
// The screen's paint keeps it from one paint to the next
// (StereonetPaintMemory), so that its pages are not faulted in anew.
struct DirtyRoom {
    LayerTable table;
    // The dots by their key (cells and colour), in a table of open
    // addressing: a dot's number is its slot; the item that stands for it,
    // the slots taken (to be freed).
    std::vector<std::atomic<std::uint64_t>> dotKeys;
    std::vector<std::int64_t> dotItems;
    std::vector<std::uint32_t> dotsTaken;
    std::atomic<std::size_t> dotsTakenCount{0};
    // Per item, by kind, its dot's slot or what else is done with it.
    std::vector<std::array<std::uint32_t, 3>> dotIds;
    // Per shape (great circles, then dots by slot), its steps; the second
    // while they are narrowed.
    std::vector<const KeptSteps*> shapes, narrowed;
    BlendBounds bounds;
};

}  // namespace Corvale::StereonetPaint
