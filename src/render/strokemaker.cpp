// The stroke scratch and maker of PainterSurface (surface.h): a wide
// stroke's pixels worked out by Qt on a clear scratch image and read out as
// runs, and those runs blended into the rows a surface writes.
#include "render/surface.h"

#include "render/pointpictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Corvale {

using namespace PointPictures;

namespace {
// A maker works on an image at most this large (a screen's worth).
constexpr qint64 kMaxScratchPixels = qint64(4096) * 2160;

// The first pixel of row[x .. last] that is not clear, else last + 1:
// most of what a stroke's rows are searched over is clear, passed over
// sixteen pixels at a time.
int firstInk(const std::uint32_t* row, int x, int last)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 15 <= last; x += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(row + x);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) != 0xffff) break;
    }
#endif
    while (x <= last && !row[x]) ++x;
    return x;
}

}  // namespace

std::unique_ptr<QImage> PainterSurface::StrokeScratch::take(int width, int height)
{
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = images_.begin(); it != images_.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height) {
            std::unique_ptr<QImage> image = std::move(*it);
            images_.erase(it);
            bytes_ -= image->sizeInBytes();
            return image;
        }
    return nullptr;
}

void PainterSurface::StrokeScratch::giveBack(std::unique_ptr<QImage> image)
{
    if (!image) return;
    const qint64 bytes = image->sizeInBytes();
    std::lock_guard<std::mutex> lock(lock_);
    if (bytes_ + bytes > kKeptBytes) return;  // let go (after the lock)
    // Called as a maker goes: no room for one more is no failure, the
    // image is let go.
    try {
        images_.push_back(std::move(image));
        bytes_ += bytes;
    } catch (const std::bad_alloc&) {
    }
}

void PainterSurface::StrokeScratch::release()
{
    std::vector<std::unique_ptr<QImage>> images;
    std::lock_guard<std::mutex> lock(lock_);
    images.swap(images_);
    bytes_ = 0;
}

qint64 PainterSurface::StrokeScratch::keptBytes()
{
    std::lock_guard<std::mutex> lock(lock_);
    return bytes_;
}

PainterSurface::StrokeMaker::StrokeMaker(const PainterSurface& target, StrokeScratch* scratch) : scratch_(scratch)
{
    const QImage* device = target.pixels_;
    if (!device || device->isNull() || target.band_) return;
    const int width = device->width(), height = device->height();
    if (qint64(width) * height > kMaxScratchPixels) return;
    if (scratch_) image_ = scratch_->take(width, height);
    if (!image_) {
        image_ = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image_->isNull()) {
            image_.reset();
            return;
        }
        image_->fill(0);
    }
    // The painter of the target in all that decides a stroke's coverage:
    // the same transform and hints, source over; the image starts clear,
    // so each pixel ends as the colour times its coverage.
    painter_ = std::make_unique<QPainter>(image_.get());
    painter_->setRenderHints(target.p_.renderHints());
    painter_->setWorldTransform(target.world_);
    painter_->setBrush(Qt::NoBrush);
    dx_ = target.pixelDx_;
    dy_ = target.pixelDy_;
    lo_.assign(std::size_t(height), 0);
    hi_.assign(std::size_t(height), -1);
}

PainterSurface::StrokeMaker::~StrokeMaker()
{
    if (painter_) painter_->end();
    painter_.reset();
    if (image_ && scratch_) scratch_->giveBack(std::move(image_));
}

bool PainterSurface::StrokeMaker::stroke(const double* xy, std::size_t count, double width, Color colour,
                                         StrokePixels& out, const std::vector<QRect>* within)
{
    out.clear();
    if (!painter_ || !xy || count < 2 || !(std::isfinite(width) && width > 1)) return false;
    const int w = image_->width(), h = image_->height();
    double minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (std::size_t k = 0; k < count; ++k) {
        const double x = xy[2 * k], y = xy[2 * k + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Far off the image: left to Qt, which clips such paths its own way.
    constexpr double kFar = 1 << 20;
    if (!(minX + dx_ > -kFar && maxX + dx_ < kFar && minY + dy_ > -kFar && maxY + dy_ < kFar)) return false;
    // How far the stroke reaches past its chain: half the pen, a mitre
    // join at most the miter limit (2) times the pen, and the antialiased
    // edge pixel.
    const double margin = 3 * width + 3;
    int top = std::max(0, static_cast<int>(std::floor(minY + dy_ - margin)));
    int bottom = std::min(h - 1, static_cast<int>(std::ceil(maxY + dy_ + margin)));
    if (top > bottom || maxX + dx_ + margin < 0 || minX + dx_ - margin > w - 1) return true;  // off the image
    // Qt clips a stroke span by span: inside the clip its pixels are those
    // of the stroke drawn whole.
    QRegion clip;
    if (within) {
        for (const QRect& r : *within) clip += r;
        clip &= QRect(0, 0, w, h);
        if (clip.isEmpty()) return true;
        top = std::max(top, clip.boundingRect().top());
        bottom = std::min(bottom, clip.boundingRect().bottom());
        if (top > bottom) return true;
        painter_->save();  // restore() ends the clip (setClipping(false) would keep a later clip from taking)
        painter_->setClipRegion(clip);
    }

    QPen pen(QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (colour & 0xFFFFFF))));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
    QPainterPath path;
    path.moveTo(xy[0], xy[1]);
    for (std::size_t k = 1; k < count; ++k) path.lineTo(xy[2 * k], xy[2 * k + 1]);
    painter_->drawPath(path);
    if (within) painter_->restore();

    // How far the stroke reaches from each point of the chain: half the
    // pen at the flat ends; at a join turning through φ ≤ 90° the mitre's
    // tip, half the pen / cos(φ / 2) (well within the miter limit); a
    // sharper turn, or a segment too short to give a direction, the margin
    // above.
    const auto reachAt = [&](std::size_t k) {
        if (k == 0 || k + 1 == count) return width / 2;
        const double ux = xy[2 * k] - xy[2 * k - 2], uy = xy[2 * k + 1] - xy[2 * k - 1];
        const double vx = xy[2 * k + 2] - xy[2 * k], vy = xy[2 * k + 3] - xy[2 * k + 1];
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        if (!(lu > 0.01 && lv > 0.01)) return margin;
        const double cosTurn = (ux * vx + uy * vy) / (lu * lv);
        if (!(cosTurn >= 0)) return margin;
        return std::min(margin, width / 2 / std::sqrt((1 + cosTurn) / 2));
    };
    // The columns each row may hold: those within a segment's reach and
    // the edge pixel.
    double reachBefore = reachAt(0);
    for (std::size_t k = 1; k < count; ++k) {
        const double reachAfter = reachAt(k);
        const double segmentMargin = std::max(reachBefore, reachAfter) + 1.5;
        reachBefore = reachAfter;
        const double ax = xy[2 * k - 2] + dx_, ay = xy[2 * k - 1] + dy_, bx = xy[2 * k] + dx_, by = xy[2 * k + 1] + dy_;
        const int y0 = std::max(top, static_cast<int>(std::floor(std::min(ay, by) - segmentMargin)));
        const int y1 = std::min(bottom, static_cast<int>(std::ceil(std::max(ay, by) + segmentMargin)));
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - segmentMargin)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + segmentMargin)));
        for (int y = y0; y <= y1; ++y) {
            int& lo = lo_[std::size_t(y)];
            int& hi = hi_[std::size_t(y)];
            if (lo > hi) {
                lo = x0;
                hi = x1;
            } else {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            }
        }
    }
    // Read the stroke's pixels out and clear them again (into the maker's
    // own buffers, which keep their room from stroke to stroke, then once
    // into out).
    read_.clear();
    uchar* const bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        int& lo = lo_[std::size_t(y)];
        int& hi = hi_[std::size_t(y)];
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        for (int x = lo; x <= hi; ++x) {
            x = firstInk(row, x, hi);
            if (x > hi) break;
            int end = x + 1;
            while (end <= hi && row[end]) ++end;
            read_.runs.push_back({y, x, end - x, static_cast<std::uint32_t>(read_.px.size())});
            read_.px.insert(read_.px.end(), row + x, row + end);
            std::fill(row + x, row + end, 0u);
            x = end;
        }
        lo = 0;
        hi = -1;
    }
    out.runs.assign(read_.runs.begin(), read_.runs.end());
    out.px.assign(read_.px.begin(), read_.px.end());
    return true;
}

bool PainterSurface::drawStrokePixels(const StrokePixels& s)
{
    if (!pixels_ || p_.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (s.runs.empty()) return true;
    drawPending();
    const int top = band_ ? std::max(0, rowTop_) : 0;
    const int bottom = std::min(pixels_->height(), band_ ? rowBottom_ : pixels_->height());
    auto run = std::lower_bound(s.runs.begin(), s.runs.end(), top,
                                [](const StrokePixels::Run& r, int y) { return r.y < y; });
    uchar* const bits = pixels_->bits();
    const qsizetype stride = pixels_->bytesPerLine();
    const int width = pixels_->width();
    const bool avx2 = hasAvx2();
    for (; run != s.runs.end() && run->y < bottom; ++run) {
        const int left = std::max(0, run->x), right = std::min(width, run->x + run->n);
        if (left >= right) continue;
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + run->y * stride) + left;
        const std::uint32_t* src = s.px.data() + run->at + (left - run->x);
        if (avx2)
            blendRowAvx2(dst, src, right - left);
        else
            blendRow(dst, src, right - left);
    }
    return true;
}

}  // namespace Corvale
