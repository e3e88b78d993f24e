// A small drawing surface over QPainter, so the screen, a QImage, a PDF page
// and a printer page run the same drawing code, and a recording version on
// which tests check what was drawn without comparing pixels.
//
// Angles are the program's: radians from the +x direction, positive angles
// turning towards +y, that is clockwise on the screen. Qt turns the other
// way; PainterSurface converts, in one place.
//
// The surface keeps the state that later drawing inherits: pen width,
// drawing colour, transparency (percent, 0 opaque … 100 invisible) and font.
// Every shape whose coordinates are not all finite is skipped before it
// reaches the device, so nothing non-finite is ever drawn or converted to
// an integer.
#pragma once

#include "model/bigmemory.h"
#include "model/color.h"

#include <QRect>
#include <QString>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QImage;
class QPainter;

namespace Corvale {

namespace PointPictures {
struct Sprite;
}

// One step of a path.
struct PathOp {
    enum Kind { MoveTo, LineTo, Arc };
    Kind kind = MoveTo;
    double x = 0, y = 0;      // point, or centre of the arc
    double rx = 0, ry = 0;    // radii of the arc's ellipse
    double start = 0;         // start angle of the arc, radians
    double sweep = 0;         // signed sweep, radians; positive turns clockwise on screen
};

// A plain graphics path: moves, lines and arcs, stroked open or filled.
class SurfacePath {
public:
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    // Arc of the ellipse centred on (cx, cy) with radii rx, ry, from angle
    // start through sweep. When the path already has a current point, a
    // line joins it to the arc's start.
    void addArc(double cx, double cy, double rx, double ry, double start, double sweep);
    // A full circle: one arc from 0 through 2π.
    void addCircle(double cx, double cy, double radius);
    // Empties the path, keeping its storage for reuse.
    void clear() { ops_.clear(); }

    const std::vector<PathOp>& ops() const { return ops_; }
    bool isEmpty() const { return ops_.empty(); }
    bool isFinite() const;
    // A single full-turn arc: drawn as a closed ellipse.
    bool isFullEllipse() const;

private:
    std::vector<PathOp> ops_;
};

// A plane point of the diagram: a filled circle outlined in the same
// circle, drawn over a halo ring when the plane is highlighted.
struct SurfacePoint {
    double x = 0, y = 0;  // centre
    Color fill = 0;
    bool halo = false;
};
struct SurfacePointStyle {
    double radius = 0;
    double fillPenWidth = 2;  // the pen width the fill is drawn in
    Color outline = 0xFFFFFF;
    double outlineWidth = 1;
    Color halo = 0;
    double haloWidth = 8;
};

struct SurfaceFont {
    QString family = QStringLiteral("Helvetica");
    double size = 12;  // the program's point size, drawn as this many pixels
    bool bold = false;
    bool italic = false;
};

class Surface {
public:
    virtual ~Surface() = default;

    // State inherited by everything drawn after it is set.
    void setPenWidth(double w) { penWidth_ = w; }
    void setColor(Color c) { color_ = c & 0xFFFFFF; }
    void setTransparency(double percent) { transparency_ = percent; }
    void setFont(const QString& family, double size, bool bold = false, bool italic = false);
    double penWidth() const { return penWidth_; }
    Color color() const { return color_; }
    double transparency() const { return transparency_; }
    const SurfaceFont& font() const { return font_; }

    // Shapes, in the current state. Skipped when a coordinate is not finite.
    void fillRect(double x, double y, double w, double h);
    void drawLine(double x1, double y1, double x2, double y2);
    void strokePath(const SurfacePath& path);  // never closes the path
    void fillPath(const SurfacePath& path);
    void strokeOval(double x, double y, double w, double h);  // bounding box
    void fillOval(double x, double y, double w, double h);
    // Text whose baseline starts at (x, y).
    void drawText(const QString& text, double x, double y);
    // Many plane points in order, each as: halo ring (pen haloWidth, colour
    // halo) when asked, the filled circle (pen fillPenWidth, its colour),
    // then its outline (pen outlineWidth, colour outline). The surface is
    // left in the state of the last outline. A surface may draw them all at
    // once, as long as the picture is the one these steps give.
    virtual void drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style);
    // An open chain of straight lines through `count` points given as
    // x, y pairs: the picture of strokePath over the same chain, which a
    // surface may draw faster. Skipped when a coordinate is not finite.
    void strokePolyline(const double* xy, std::size_t count);
    // A small round mark, the circle inscribed in the square (x, y, d, d):
    // the picture of fillOval / strokeOval of that square, which a raster
    // surface may draw from a cached picture of the same circle.
    void fillDot(double x, double y, double d);
    void strokeDot(double x, double y, double d);
    // Width in pixels of the text in the current font, on this device.
    double textWidth(const QString& text);

    // Many independent items (numbered from 1) drawn by chunks: a surface
    // that can (a PDF page) calls draw(g, first, last) for consecutive ranges
    // covering 1..count, each on a surface of its own started in this one's
    // state, possibly several at once on other threads, and keeps the results
    // in item order; draw must touch nothing shared. False when this surface
    // does not draw so: the caller then draws the items itself.
    virtual bool drawInChunks(std::int64_t count,
                              const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw)
    {
        (void)count;
        (void)draw;
        return false;
    }

    // Names the layer that the following calls draw (no effect on pixels;
    // the recording surface keeps it so tests can check the layer order).
    virtual void beginLayer(const char* name) { (void)name; }
    // Sends anything held back to the device. Call it before drawing on the
    // underlying painter directly; allDraw calls it when it ends.
    virtual void flush() {}

protected:
    virtual void doFillRect(double x, double y, double w, double h) = 0;
    virtual void doLine(double x1, double y1, double x2, double y2) = 0;
    virtual void doPath(const SurfacePath& path, bool fill) = 0;
    virtual void doOval(double x, double y, double w, double h, bool fill) = 0;
    virtual void doText(const QString& text, double x, double y) = 0;
    virtual double doTextWidth(const QString& text) = 0;
    // By default a path of the chain, and an oval.
    virtual void doPolyline(const double* xy, std::size_t count);
    virtual void doDot(double x, double y, double d, bool fill) { doOval(x, y, d, d, fill); }

    // The pen width actually used: a non-finite or negative width draws 1.
    double usablePenWidth() const;
    // Opacity 0..1 from the transparency percentage.
    double opacity() const;

private:
    double penWidth_ = 1;
    Color color_ = 0x000000;
    double transparency_ = 0;
    SurfaceFont font_;
};

// The pixels one wide stroke gives on an image, as Qt paints it there:
// runs of premultiplied pixels (the colour times the coverage), row by row
// from the top, each run `n` pixels from column x of row y, its pixels at
// `at` in px.
struct StrokePixels {
    struct Run {
        int y, x, n;
        std::uint32_t at;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> px;
    void clear()
    {
        runs.clear();
        px.clear();
    }
};

// Draws onto any QPainter: a widget, a QImage, a PDF page or a printer page.
// The painter stays the caller's; antialiasing is switched on.
//
// On a raster device drawn without rotation (a QImage, a widget, also at a
// high device pixel ratio) small circles (the plane points, halos and
// centre dots) are blitted from cached pictures of the same circle rendered
// at the circle's sub-pixel position (to a quarter pixel), which is many times
// faster than stroking each one; a point's fill and the outline of the same
// circle that follows it become one picture. Dots go the same way.
//
// On a QImage of 32-bit pixels drawn at scale 1 without a clip, polylines of
// an opaque 1-pixel pen are written straight into the pixels (pixellines.h),
// the picture Qt gives them, many times faster for thousands of lines;
// wider pens go through Qt's stroker. Vector devices always get real
// ellipses and paths.
class PainterSurface : public Surface {
public:
    explicit PainterSurface(QPainter& painter);
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;
    void flush() override;
    void drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style) override;

    // The large buffers of a batch of points blended into an image. Whoever
    // draws again and again (the main window's canvas) keeps one and hands
    // it to each surface it paints with, so a million points' worth is not
    // allocated, and its pages first touched, anew on every redraw.
    struct PointBuffers {
        struct Blit {
            int x, y;     // device pixel of the picture's top left corner
            int picture;  // index into the batch's pictures
        };
        // Written whole before they are read: left unwritten as they grow.
        using Blits = std::vector<Blit, DefaultInitAllocator<Blit>>;
        std::vector<Blits> runs;  // the blits of each thread's run of the points
        Blits order;              // the blits of each band of rows, band by band
    };
    // Batches drawn from now on use these buffers (not owned: they outlive
    // the surface); by default the surface's own.
    void keepPointBuffersIn(PointBuffers* buffers) { buffers_ = buffers; }

    // Drawing by bands of rows at once, on a 32-bit image addressed without
    // scaling or clipping (the screen's buffer, a QImage): the bands' edges
    // in device rows, one band per core (at most TestKnobs::maxBands when
    // set), with about the same share of
    // `weight` (the ink per row of the surface's coordinates; rows past its
    // end weigh 1); empty when the
    // surface cannot be drawn so.
    std::vector<int> rowBands(const std::vector<double>& weight = {}) const;
    // The bands are handed out by the caller: beginBands() once (on one
    // thread, while nothing draws), then drawBand for bands of rows
    // [y0, y1) of the device, from any threads at once as long as the bands
    // drawn at the same time do not overlap. drawBand calls draw(g, top,
    // bottom) with a surface that writes only the rows of its band (top to
    // bottom in the surface's coordinates), in this surface's state. When
    // draw makes the same calls in every band (it may leave out shapes
    // wholly outside a band), the pixels are those the calls give on this
    // surface alone. Wider lines and shapes Qt draws go through a painter
    // clipped to the band. No other drawing on this surface until the last
    // band is done.
    void beginBands();
    // The image that bands write, when the surface's coordinates are its
    // pixels (no offset) and it can be drawn in bands; else nullptr.
    QImage* bandImage() const;
    void drawBand(int y0, int y1, const std::function<void(Surface& g, double top, double bottom)>& draw);

    // Works out, without drawing, the pixels that strokePolyline of an open
    // chain with a wide pen in an opaque colour gives on the image of a
    // surface that can be drawn in bands (rowBands not empty). Many threads
    // may work at once, each with its own maker; the surface must not draw
    // meanwhile. Blending the pixels (drawStrokePixels) onto the image as it
    // stands gives the picture of the stroke drawn there.
    //
    // The clear images the makers work on, kept for the next makers by
    // whoever strokes again and again (the stereonet canvas): a maker takes
    // one of its target's size and gives it back clear when it goes. Any
    // thread may take and give back. At most kKeptBytes of images are kept:
    // an image given back beyond them is let go.
    class StrokeScratch {
    public:
        static constexpr qint64 kKeptBytes = qint64(128) << 20;
        std::unique_ptr<QImage> take(int width, int height);
        void giveBack(std::unique_ptr<QImage> image);
        // Lets go of every image kept.
        void release();
        // The bytes of the images kept now.
        qint64 keptBytes();

    private:
        std::mutex lock_;
        std::vector<std::unique_ptr<QImage>> images_;
        qint64 bytes_ = 0;  // of images_
    };
    class StrokeMaker {
    public:
        // With `scratch`, its image comes from there and goes back there;
        // else it makes its own.
        explicit StrokeMaker(const PainterSurface& target, StrokeScratch* scratch = nullptr);
        ~StrokeMaker();
        StrokeMaker(const StrokeMaker&) = delete;
        StrokeMaker& operator=(const StrokeMaker&) = delete;
        bool ok() const { return painter_ != nullptr; }
        // False when the chain must be stroked the usual way (far off the
        // image, or the maker not ok). With `within` (rectangles of device
        // pixels), only the stroke's pixels inside them, each as the whole
        // stroke gives it.
        bool stroke(const double* xy, std::size_t count, double width, Color colour, StrokePixels& out,
                    const std::vector<QRect>* within = nullptr);

    private:
        StrokeScratch* scratch_;
        std::unique_ptr<QImage> image_;  // clear wherever no stroke is being read
        std::unique_ptr<QPainter> painter_;
        double dx_ = 0, dy_ = 0;         // user space to the image's pixels
        std::vector<int> lo_, hi_;       // per row, the columns a stroke may reach
        StrokePixels read_;              // a stroke's pixels as they are read out
    };
    // Blends a stroke's pixels (from a StrokeMaker of the surface drawn
    // on) into the rows this surface writes, as drawing the stroke would;
    // false when this surface cannot (nothing drawn).
    bool drawStrokePixels(const StrokePixels& s);

    // Takes the pictures of circles (dots) that a band of this surface
    // would blend into its image, in their order, in place of drawing them:
    // blending each picture's pixels into the image gives what drawing the
    // dots in a band gives. A dot that would not be blended as a shared
    // picture is not drawn either: the sink notes it as missed.
    class SpriteSink {
    public:
        // The picture with its circle's pixel at (px, py), as blended.
        virtual void blend(const PointPictures::Sprite& s, double px, double py) = 0;
        bool missed = false;

    protected:
        ~SpriteSink() = default;
    };
    // With a sink (not owned), dots go to it and nothing is drawn; null:
    // drawn again.
    void setSpriteSink(SpriteSink* sink) { sink_ = sink; }

protected:
    void doFillRect(double x, double y, double w, double h) override;
    void doLine(double x1, double y1, double x2, double y2) override;
    void doPath(const SurfacePath& path, bool fill) override;
    void doOval(double x, double y, double w, double h, bool fill) override;
    void doText(const QString& text, double x, double y) override;
    double doTextWidth(const QString& text) override;
    void doPolyline(const double* xy, std::size_t count) override;
    void doDot(double x, double y, double d, bool fill) override;

private:
    // The image whose pixels a line of the current pen may be written to
    // now, else nullptr.
    QImage* lineTarget() const;
    void applyStroke();
    void applyFill();
    void applyFont();
    // A full circle from a cached picture; false when it must be drawn.
    bool circleFromPicture(const PathOp& circle, bool fill);
    void ellipse(const PathOp& circle, bool fill);
    bool drawCircleSprite(const PathOp& circle, int kind, Color fillColor, Color strokeColor,
                          double penWidth, double opacity);
    void drawPending();
    bool blendPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style);
    bool dotPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style);
    void beforeDirectDrawing();  // pending fill drawn, caller's transform back
    void toDeviceSpace();
    void toUserSpace();

    QPainter& p_;
    struct PendingFill {
        bool active = false;
        PathOp circle;
        Color color = 0;
    } pending_;
    bool sprites_ = false;        // pictures of circles usable on this device
    QTransform toDevice_;         // user space to device pixels
    QTransform world_;            // the caller's world transform
    QTransform deviceWorld_;      // world transform that addresses device pixels
    bool inDeviceSpace_ = false;
    double deviceScale_ = 1;
    double deviceWidth_ = 0, deviceHeight_ = 0;  // device pixels
    QImage* pixels_ = nullptr;    // the device, when lines may be written into its pixels
    bool band_ = false;           // writes only the device rows [rowTop_, rowBottom_)
    int rowTop_ = 0, rowBottom_ = 0;
    uchar* bandBits_ = nullptr;   // the device's pixels, from beginBands
    bool blendSpriteInBand(const PointPictures::Sprite& s, double px, double py);
    // With a sink, a circle not handed to it is noted as missed (nothing
    // is drawn: true); without one, false.
    bool sinkMissed();
    SpriteSink* sink_ = nullptr;
    double pixelDx_ = 0, pixelDy_ = 0;  // user space to its pixels: a shift
    PointBuffers ownBuffers_;
    PointBuffers* buffers_ = nullptr;   // those handed in, else ownBuffers_
};

// Records every shape with the state it was drawn in. Text width is a fixed
// rule (half the font size per character) so positions can be checked.
class RecordingSurface : public Surface {
public:
    struct Op {
        enum Kind { FillRect, Line, StrokePath, FillPath, StrokeOval, FillOval, Text };
        Kind kind = Line;
        QString layer;          // the layer named last by beginLayer
        Color color = 0;
        double penWidth = 0;
        double transparency = 0;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; rect/oval x, y, w, h; text anchor x1, y1
        SurfacePath path;
        QString text;
        SurfaceFont font;
    };

    void beginLayer(const char* name) override;
    const std::vector<Op>& ops() const { return ops_; }
    // The layers in the order they were begun.
    const std::vector<QString>& layers() const { return layers_; }
    // The ops drawn in one layer.
    std::vector<Op> opsIn(const QString& layer) const;
    void clear();

protected:
    void doFillRect(double x, double y, double w, double h) override;
    void doLine(double x1, double y1, double x2, double y2) override;
    void doPath(const SurfacePath& path, bool fill) override;
    void doOval(double x, double y, double w, double h, bool fill) override;
    void doText(const QString& text, double x, double y) override;
    double doTextWidth(const QString& text) override;

private:
    Op make(Op::Kind kind) const;
    std::vector<Op> ops_;
    std::vector<QString> layers_;
    QString layer_;
};

}  // namespace Corvale
