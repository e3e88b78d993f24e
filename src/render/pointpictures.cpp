#include "render/pointpictures.h"

#include "model/hashing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>

namespace Corvale::PointPictures {

namespace {

constexpr std::size_t kMaxSprites = 16384;  // every slip-tendency colour at every phase, twice over


struct SpriteKeyHash {
    std::size_t operator()(const SpriteKey& k) const
    {
        const std::uint64_t r = bitsOf(k.radius), p = bitsOf(k.pen);
        const std::uint64_t colours = (static_cast<std::uint64_t>(k.fillColor) << 24) | k.strokeColor;
        const std::uint64_t small =
            static_cast<std::uint64_t>((k.phaseX * kPhases + k.phaseY) * 4 + k.kind);
        return static_cast<std::size_t>(mix64(mix64(mix64(mix64(small) ^ colours) ^ r) ^ p));
    }
};


// How much of each pixel of a sprite-sized square a circle's fill (or its
// outline) covers, 0..255, from one antialiased drawing in white.
struct Coverage {
    int kind;
    double radius, pen;
    int phaseX, phaseY;
    int pad;
    std::vector<std::uint8_t> alpha;
};

std::vector<std::uint8_t> coverage(int kind, double radius, double pen, int phaseX, int phaseY, int pad)
{
    // A handful: one per shape and phase. Each thread keeps its own, so
    // drawings on different threads never share one.
    thread_local std::vector<Coverage> known;
    for (const Coverage& c : known)
        if (c.kind == kind && c.radius == radius && c.pen == pen && c.phaseX == phaseX && c.phaseY == phaseY &&
            c.pad == pad)
            return c.alpha;
    if (known.size() >= 4096) known.clear();
    const int size = 2 * pad + 1;
    QImage mask(size, size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(pad + static_cast<double>(phaseX) / kPhases, pad + static_cast<double>(phaseY) / kPhases);
        if (kind == kFill) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
        } else {
            QPen outline(Qt::white);
            outline.setWidthF(pen);
            outline.setCapStyle(Qt::FlatCap);
            outline.setJoinStyle(Qt::MiterJoin);
            p.setPen(outline);
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(centre, radius, radius);
    }
    Coverage c{kind, radius, pen, phaseX, phaseY, pad, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size))};
    for (int y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < size; ++x) c.alpha[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(line[x] >> 24);
    }
    known.push_back(std::move(c));
    return known.back().alpha;
}

// A circle's picture: its fill in one colour, then its outline in another,
// composed from the two coverages as the raster engine composes the fill
// and the outline drawn one after the other. Colouring a coverage costs a
// few hundred multiplications; drawing each coloured circle anew cost a
// paint call per colour and phase.
Sprite renderSprite(const SpriteKey& key)
{
    Sprite s;
    const double extent = key.radius + key.pen / 2;
    s.pad = static_cast<int>(std::ceil(extent)) + 2;
    const int size = 2 * s.pad + 1;
    s.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t fill = 0xff000000u | (key.fillColor & 0xffffffu);
    const std::uint32_t stroke = 0xff000000u | (key.strokeColor & 0xffffffu);
    const std::vector<std::uint8_t> f =
        (key.kind & kFill) ? coverage(kFill, key.radius, 0, key.phaseX, key.phaseY, s.pad) : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t> o = (key.kind & kStroke)
                                            ? coverage(kStroke, key.radius, key.pen, key.phaseX, key.phaseY, s.pad)
                                            : std::vector<std::uint8_t>();
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(s.image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * size + x);
            std::uint32_t px = f.empty() ? 0u : byteMul(fill, f[i]);
            if (!o.empty()) px = byteMul(stroke, o[i]) + byteMul(px, 255u - o[i]);
            line[x] = px;
        }
    }
    s.top = size;
    s.left = size;
    for (int y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(s.image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (line[x] == 0) continue;
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y + 1);
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x + 1);
        }
    }
    if (s.bottom > s.top) {
        s.inkStride = (s.right - s.left + 7) & ~7;
        s.ink.assign(static_cast<std::size_t>(s.inkStride * (s.bottom - s.top)), 0u);
        for (int y = s.top; y < s.bottom; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(s.image.constScanLine(y));
            std::copy(line + s.left, line + s.right, s.ink.begin() + (y - s.top) * s.inkStride);
        }
    }
    return s;
}

// Open-addressing table of sprites: one probe sequence over a flat array,
// at most half full; emptied when it would fill further. Sprites keep their
// place until the table is emptied.
class SpriteCache {
public:
    // The same for many threads at once (under the caller's lock): the
    // table is never emptied, so every picture handed out keeps its place
    // until the next get(); null when it is too full to take more.
    const Sprite* getShared(const SpriteKey& key)
    {
        if (slots_.empty()) slots_.resize(kSlots);
        std::size_t h = SpriteKeyHash()(key) & (kSlots - 1);
        for (;;) {
            Slot& slot = slots_[h];
            if (slot.index < 0) break;
            if (slot.key == key) return &sprites_[static_cast<std::size_t>(slot.index)];
            h = (h + 1) & (kSlots - 1);
        }
        if (sprites_.size() >= kSlots * 3 / 4) return nullptr;
        sprites_.push_back(renderSprite(key));
        slots_[h].key = key;
        slots_[h].index = static_cast<int>(sprites_.size() - 1);
        ++generation;
        return &sprites_.back();
    }
    std::uint64_t generation = 1;  // changes whenever the table is emptied

    const Sprite& get(const SpriteKey& key)
    {
        if (slots_.empty()) slots_.resize(kSlots);
        std::size_t h = SpriteKeyHash()(key) & (kSlots - 1);
        for (;;) {
            Slot& slot = slots_[h];
            if (slot.index < 0) break;
            if (slot.key == key) return sprites_[static_cast<std::size_t>(slot.index)];
            h = (h + 1) & (kSlots - 1);
        }
        if (sprites_.size() >= kMaxSprites) {
            clear();
            return get(key);
        }
        sprites_.push_back(renderSprite(key));
        slots_[h].key = key;
        slots_[h].index = static_cast<int>(sprites_.size() - 1);
        return sprites_.back();
    }
    // Makes room for n more sprites, so that none of those taken from now
    // on moves while n or fewer are added.
    void reserve(std::size_t n)
    {
        if (sprites_.size() + n > kMaxSprites) clear();
    }

private:
    static constexpr std::size_t kSlots = 2 * kMaxSprites;  // a power of two
    struct Slot {
        SpriteKey key{};
        int index = -1;
    };
    void clear()
    {
        ++generation;
        slots_.assign(kSlots, Slot());
        sprites_.clear();
    }
    std::vector<Slot> slots_;
    std::deque<Sprite> sprites_;
};

// The pictures a thread takes for a drawing of its own (spriteFor): each
// thread has its own, so a drawing on one thread never moves or drops a
// picture that a drawing on another uses.
SpriteCache& spriteCache()
{
    thread_local SpriteCache cache;
    return cache;
}

// The pictures of drawings shared out over many threads (spriteForShared),
// under sharedSpritesLock. Never emptied: a picture handed out keeps its
// place until the end of the run, whichever drawing, on whichever thread,
// still blends it. When full it hands out no more (the caller draws those
// circles itself).
SpriteCache& sharedSpriteCache()
{
    static SpriteCache cache;
    return cache;
}
std::mutex sharedSpritesLock;

}  // namespace

const Sprite& spriteFor(const SpriteKey& key) { return spriteCache().get(key); }

void reserveSprites(std::size_t n) { spriteCache().reserve(n); }

const Sprite* spriteForShared(const SpriteKey& key)
{
    // Each thread remembers the pictures it used, so the lock is taken once
    // per kind of picture, not once per circle.
    struct Entry {
        SpriteKey key{};
        const Sprite* sprite = nullptr;
    };
    // As many as a drawing of planes coloured by slip tendency uses (every
    // colour of the ramp at every phase).
    constexpr std::size_t kEntries = 8192;
    thread_local std::vector<Entry> local(kEntries);
    const std::size_t h = SpriteKeyHash()(key) & (kEntries - 1);
    Entry& e = local[h];
    if (e.sprite && e.key == key) return e.sprite;
    std::lock_guard<std::mutex> lock(sharedSpritesLock);
    const Sprite* s = sharedSpriteCache().getShared(key);
    e = {key, s};
    return s;
}

void beginSharedSprites(std::size_t)
{
    // The shared pictures are never emptied (see sharedSpriteCache): there
    // is no room to make.
}

// Premultiplied source over destination for n pixels, with no test per
// pixel: an opaque source pixel gives byteMul(dst, 0) = 0 and a clear one
// byteMul(dst, 255) = dst, so the one formula serves every pixel.
#define CORVALE_BLEND_ROW                                                  \
    _Pragma("omp simd") for (int i = 0; i < n; ++i)                        \
    {                                                                      \
        const std::uint32_t sp = src[i];                                   \
        dst[i] = sp + byteMul(dst[i], 255u - (sp >> 24));                  \
    }
void blendRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) { CORVALE_BLEND_ROW }
__attribute__((target("avx2"))) void blendRowAvx2(std::uint32_t* __restrict dst,
                                                  const std::uint32_t* __restrict src, int n)
{
    CORVALE_BLEND_ROW
}
// The same over whole blocks of 8 pixels.
__attribute__((target("avx2"))) void blendBlocksAvx2(std::uint32_t* __restrict dst,
                                                     const std::uint32_t* __restrict src, int blocks)
{
    for (int k = 0; k < blocks; ++k, dst += 8, src += 8) {
        constexpr int n = 8;
        CORVALE_BLEND_ROW
    }
}
#undef CORVALE_BLEND_ROW

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace Corvale::PointPictures
