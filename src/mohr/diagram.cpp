#include "mohr/diagram.h"

#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "mohr/construction.h"
#include "mohr/reactivation.h"
#include "mohr/stressonplane.h"

#include <cmath>
#include <cstdint>

namespace Corvale {

struct PlaneLayerBuffers {
    std::vector<SurfacePoint> points, candidate;
    std::vector<SurfacePoint> lifted;  // the selected points, drawn last on the screen
    std::vector<char> drawn;
};

namespace {

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kRed = 0xFF0000;
constexpr Color kBlue = 0x0000FF;
constexpr Color kHaloYellow = 0xFCDE21;

// Ticks per run of the axes, whatever the scale.
constexpr int kMaxTicksPerRun = 1000;
// Points of the Griffith curve at most (31 up to the shear axis, then the
// continuation drawn with useGriffith).
constexpr int kMaxGriffithPoints = 20000;

double W(const DiagramInputs& in) { return static_cast<double>(in.canvasWidth); }
double H(const DiagramInputs& in) { return static_cast<double>(in.canvasHeight); }
// The inputs as the envelope lines see them: the width they run to is that
// of the surface drawn on (a printed page), not the canvas's.
DiagramInputs toSurfaceEdge(const DiagramInputs& in)
{
    DiagramInputs e = in;
    if (in.surfaceWidth > 0 && std::isfinite(in.surfaceWidth))
        e.canvasWidth = static_cast<int>(std::ceil(std::fmin(in.surfaceWidth, 1e9)));
    return e;
}
double buf(const MohrDiagramState& w) { return static_cast<double>(w.buffer); }

// A circle of the stress state in pixels: centre c and radius r in stress
// units, on the normal-stress axis.
SurfacePath stressCircle(const MohrDiagramState& w, double centre, double radius)
{
    SurfacePath p;
    p.addCircle(w.oX + centre / w.theScale, w.oY, std::fabs(radius / w.theScale));
    return p;
}

// The black centre dot with its white rim.
void centreDot(Surface& g, const MohrDiagramState& w, double centre)
{
    SurfacePath p;
    p.addCircle(w.oX + centre / w.theScale, w.oY, 3);
    g.setPenWidth(1);
    g.setColor(kBlack);
    g.setTransparency(0);
    g.fillPath(p);
    g.setColor(kWhite);
    g.setPenWidth(w.savingPDF ? 1 : 2);
    g.strokePath(p);
}

// τ = ±(c + μ·σ′) from the shear axis to the top and bottom margins.
// insideOnly: draw nothing unless the intercept lies inside the plot.
void drawEnvelope(Surface& g, const MohrDiagramState& w, const DiagramInputs& in, double c,
                  double mu, double weight, Color colour, bool insideOnly)
{
    const double s = w.theScale;
    const double tauTop = (w.oY - buf(w)) * s;
    if (insideOnly && !(tauTop > c)) return;

    g.setPenWidth(weight);
    g.setColor(colour);

    const EnvelopeLines e = envelopeLines(w.oX, w.oY, s, buf(w), W(in), H(in), c, mu);
    SurfacePath p;
    p.moveTo(e.x0, e.yUp);
    p.lineTo(e.xUpEnd, e.yUpEnd);
    p.moveTo(e.x0, e.yDown);
    p.lineTo(e.xDownEnd, e.yDownEnd);
    g.strokePath(p);
}

// The number n·10^e, the double nearest to that decimal, so a number text
// reads "0.6" and never "0.6000000000000001".
double decimalValue(std::int64_t n, int e)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double x = static_cast<double>(n);  // |n| stays far below 2^53
    if (e >= 0 && e <= 15 && std::fabs(x) * kPow10[e] < 9007199254740992.0) return x * kPow10[e];
    if (e < 0 && e >= -15) return x / kPow10[-e];  // one rounding of exact values
    return QLocale::c().toDouble(QString::number(n) + QLatin1Char('e') + QString::number(e));
}

// Tick spacing mant·10^exp (mant 1, 2 or 5), every `every`-th tick numbered.
struct TickSpacing {
    int mant = 1;
    int exp = 0;
    int every = 2;

    double tick() const { return decimalValue(mant, exp); }
    double label() const { return decimalValue(static_cast<std::int64_t>(mant) * every, exp); }
    // The number of tick i, written in that locale.
    QString text(std::int64_t i, const QLocale& locale) const { return NumText::local(decimalValue(i * mant, exp), locale); }
    // The next number spacing of the sequence 1, 2, 5 × 10^n, with its ticks:
    // halves of a 1 or a 2, fifths of a 5.
    TickSpacing wider() const
    {
        const std::int64_t L = static_cast<std::int64_t>(mant) * every;  // 2, 5 or 10
        if (L == 2) return {1, exp, 5};         // 2 → 5
        if (L == 5) return {5, exp, 2};         // 5 → 10
        return {1, exp + 1, 2};                 // 10 → 20
    }
};

// The table of tick and number spacings by k, the pixels that 10 stress
// units take.
TickSpacing tableSpacing(double k)
{
    if (k < 10) return {5, 1, 2};     // 50, 100
    if (k < 20) return {2, 1, 5};     // 20, 100
    if (k < 40) return {1, 1, 5};     // 10, 50
    if (k < 100) return {1, 1, 2};    // 10, 20
    if (k < 500) return {5, 0, 2};    // 5, 10
    if (k < 1000) return {1, 0, 2};   // 1, 2
    if (k < 2000) return {5, -1, 2};  // 0.5, 1
    if (k < 5000) return {1, -1, 5};  // 0.1, 0.5
    return {1, -1, 2};                // 0.1, 0.2; also a zero or non-finite scale
}

// Whether the numbers of the spacing stand clear of each other by `gap`
// pixels: side by side on the normal-stress axis (centred on their ticks),
// one above the other on the shear axis (each `height` pixels tall).
bool numbersClear(Surface& g, const TickSpacing& sp, double scale, double normalRun, double shearRun,
                  double height, double gap, const QLocale& locale)
{
    const double px = sp.label() / scale;  // pixels between two numbers
    if (!(px > 0) || !std::isfinite(px)) return true;
    const std::int64_t maxNumbers = kMaxTicksPerRun / sp.every;
    // Shear axis: numbers at px, 2px, … in the longer half.
    if (2 * px <= shearRun && maxNumbers >= 2 && px < height + gap) return false;
    // Normal axis: the number of numbered ticks that fit, then each
    // neighbouring pair from the widest end down.
    const double fit = std::floor(normalRun / px);
    const std::int64_t n = static_cast<std::int64_t>(std::fmin(fit, static_cast<double>(maxNumbers)));
    double right = n >= 2 ? g.textWidth(sp.text(n * sp.every, locale)) : 0;
    for (std::int64_t j = n - 1; j >= 1; --j) {
        const double left = g.textWidth(sp.text(j * sp.every, locale));
        if ((left + right) / 2 + gap > px) return false;
        right = left;
    }
    return true;
}

// The table's spacing where its numbers do not overlap; else the next
// wider spacing of 1, 2, 5 × 10^n whose numbers clear each other by a gap.
TickSpacing tickSpacing(Surface& g, double scale, double normalRun, double shearRun, double numberSize,
                        const QLocale& locale)
{
    TickSpacing sp = tableSpacing(10 / scale);
    if (!(scale > 0) || !std::isfinite(scale)) return sp;
    if (numbersClear(g, sp, scale, normalRun, shearRun, numberSize, 0, locale)) return sp;
    const double gap = numberSize / 2;
    // Numbers closer than the gap never clear: start at the power of ten
    // below that spacing when the table's lies lower still.
    const double least = gap * scale;
    if (sp.label() < least && std::isfinite(least)) {
        const int e = static_cast<int>(std::floor(std::log10(least)));
        const TickSpacing decade{5, e - 1, 2};  // numbers every 10^e
        if (decade.label() > sp.label()) sp = decade;
    }
    // From 0.2 to beyond the largest double the sequence has fewer than
    // 1000 steps.
    for (int step = 0; step < 1000; ++step) {
        sp = sp.wider();
        if (numbersClear(g, sp, scale, normalRun, shearRun, numberSize, gap, locale)) break;
    }
    return sp;
}

// A construction shape of the plane layer, drawn after all the points.
struct Overlay {
    enum Kind { Line, Arc, Number };
    Kind kind = Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; arc centre in x1, y1
    double radius = 0, start = 0, sweep = 0;
    QString text;
};

}  // namespace

// ---------------------------------------------------------------- frame

double fitScale(const MohrDiagramState& w, const DiagramInputs& in)
{
    const double s1 = sig[1].magnitude, s3 = sig[3].magnitude;
    const double across = static_cast<double>(in.canvasWidth - 2 * w.buffer - 100);
    if (w.fixedAxes) return (w.fixedAxisMaxSig - Tensile) / across;

    double span;
    if (in.tensileFilled)
        span = s1 - Tensile;
    else if (s3 >= 0)
        span = s1;
    else
        span = s1 - s3;
    const double sx = span / across;
    const double sy = (s1 - s3) / static_cast<double>(in.canvasHeight - w.buffer - 50);
    return sx >= sy ? sx : sy;
}

DiagramFrame frameAtScale(const MohrDiagramState& w, const DiagramInputs& in, double scale)
{
    DiagramFrame f;
    f.scale = scale;
    const double s3 = sig[3].magnitude;
    if (in.tensileFilled)
        // No tensile strength on a zero scale (all stresses 0) shifts nothing.
        f.oX = buf(w) + 50 + (Tensile == 0 ? 0.0 : std::fabs(Tensile) / scale);
    else if (s3 >= 0)
        f.oX = buf(w) + 50;
    else
        f.oX = buf(w) + 50 + std::fabs(s3) / scale;
    f.oY = H(in) * 0.5;
    return f;
}

DiagramFrame diagramFrame(const MohrDiagramState& w, const DiagramInputs& in)
{
    return frameAtScale(w, in, fitScale(w, in));
}

namespace {
void storeFrame(MohrDiagramState& w, const DiagramFrame& f)
{
    w.theScale = f.scale;
    w.oX = f.oX;
    w.oY = f.oY;
}
}  // namespace

namespace {
DiagramOutput drawLayersOf(Surface& g, const MohrDiagramState& state, const DiagramFrame& f, const DiagramInputs& in,
                           PlanePointOrder order);
}  // namespace

DiagramOutput drawDiagram(Surface& g, const MohrDiagramState& w, const DiagramFrame& f, const DiagramInputs& in)
{
    g.beginLayer("background");
    g.setColor(kWhite);
    g.fillRect(0, 0, W(in), H(in));
    g.setColor(kBlack);
    // The screen: a selected plane's point shows above all the others.
    return drawLayersOf(g, w, f, in, PlanePointOrder::SelectionOnTop);
}

DiagramOutput allDraw(Surface& g, MohrDiagramState& w, const DiagramInputs& in)
{
    const DiagramFrame f = frameAtScale(w, in, w.theScale);
    storeFrame(w, f);
    return drawLayers(g, w, f, in);
}

DiagramOutput drawLayers(Surface& g, const MohrDiagramState& state, const DiagramFrame& f, const DiagramInputs& in)
{
    return drawLayersOf(g, state, f, in, PlanePointOrder::PlaneOrder);
}

namespace {
DiagramOutput drawLayersOf(Surface& g, const MohrDiagramState& state, const DiagramFrame& f, const DiagramInputs& in,
                           PlanePointOrder order)
{
    // The layers read the frame from the state they are given: a copy in
    // the frame asked for, so the caller's state is left as it was.
    if (!state.planeBuffers) state.planeBuffers = std::make_shared<PlaneLayerBuffers>();
    MohrDiagramState w = state;
    storeFrame(w, f);
    DiagramOutput out;
    g.beginLayer("axes");
    DrawAxes(g, w, in);
    g.beginLayer("circles");
    DrawCircles(g, w, in);
    if (in.plotReactivationAngles) {
        g.beginLayer("reactivation");
        DrawReactivationAngles(g, w, in, out);
    }
    if (in.plotGriffithCoulombFailure) {
        if (in.cohesionFilled) {
            g.beginLayer("griffith");
            DrawGriffith(g, w, in);
        }
        if (!w.fmt.useGriffith && in.intFrictionFilled) {
            g.beginLayer("coulomb");
            DrawCoulomb(g, w, in);
        }
    }
    if (in.plotPreexistingFractures) {
        g.beginLayer("preexisting");
        DrawPreexisting(g, w, in);
    }
    if (nPlanes >= 1) {
        g.beginLayer("planes");
        DrawNormalShear(g, w, in, out, order);
    }
    g.flush();
    return out;
}
}  // namespace

// ---------------------------------------------------------------- axes

void DrawAxes(Surface& g, const MohrDiagramState& w, const DiagramInputs& in)
{
    const myPlot& f = w.fmt;
    const double b = buf(w);
    const double oX = w.oX, oY = w.oY;
    g.setPenWidth(f.axesWeight);
    g.setColor(f.axesColor);

    g.drawLine(b, oY, W(in) - b, oY);
    g.drawLine(oX, b, oX, H(in) - b);

    g.setFont(QStringLiteral("Times"), static_cast<double>(f.axisTitleFontSize), true, true);
    const QString normalTitle = w.savingPDF ? QStringLiteral("Normal") : QStringLiteral("σ(n)");
    const QString shearTitle = w.savingPDF ? QStringLiteral("Shear") : QStringLiteral("τ");
    g.drawText(normalTitle, W(in) - g.textWidth(normalTitle) - 2, oY - 10);
    g.drawText(shearTitle, oX + 10, b);

    const double numberSize = static_cast<double>(f.numberFontSize);
    g.setFont(QStringLiteral("Times"), numberSize, false, false);
    const double right = W(in) - b, bottom = H(in) - b;

    // The numbers in the user's decimal sign on the screen and on paper; an
    // exported copy (PDF, the clipboard) keeps the "." form.
    const QLocale numbers = w.savingPDF ? QLocale::c() : QLocale();
    const TickSpacing sp = tickSpacing(g, w.theScale, right - (oX - 1), std::fmax(bottom - (oY - 1), oY - 1 - b),
                                       numberSize, numbers);
    const double t = sp.tick();

    // Each run ends at the first tick beyond its limit (a tick exactly on
    // it is drawn), at a position that is not a number, or after 1000.
    for (int i = 1; i <= kMaxTicksPerRun; ++i) {  // positive normal stress
        const double x = oX - 1 + i * t / w.theScale;
        if (!(x <= right)) break;
        g.drawLine(x, oY + 3, x, oY - 3);
        if (i % sp.every == 0) {
            const QString s = sp.text(i, numbers);
            g.drawText(s, x - g.textWidth(s) / 2, oY + numberSize + 2);
        }
    }
    for (int i = 1; i <= kMaxTicksPerRun; ++i) {  // negative normal stress: no numbers
        const double x = oX - 1 - i * t / w.theScale;
        if (!(x >= b)) break;
        g.drawLine(x, oY + 3, x, oY - 3);
    }
    for (int i = 1; i <= kMaxTicksPerRun; ++i) {  // negative shear, below the axis
        const double d = i * t / w.theScale;
        const double y = oY - 1 + d;
        if (!(y <= bottom)) break;
        g.drawLine(oX + 3, y, oX - 3, y);
        if (i % sp.every == 0) {
            const QString s = sp.text(-i, numbers);
            g.drawText(s, oX - 5 - g.textWidth(s), oY + 5 + d);
        }
    }
    for (int i = 1; i <= kMaxTicksPerRun; ++i) {  // positive shear, above the axis
        const double d = i * t / w.theScale;
        const double y = oY - 1 - d;
        if (!(y >= b)) break;
        g.drawLine(oX + 3, y, oX - 3, y);
        if (i % sp.every == 0) {
            const QString s = sp.text(i, numbers);
            g.drawText(s, oX - 5 - g.textWidth(s), oY + 5 - d);
        }
    }
}

// ---------------------------------------------------------------- circles

void DrawCircles(Surface& g, const MohrDiagramState& w, const DiagramInputs& in)
{
    if (in.sig1Filled && in.sig3Filled) {
        const double s1 = sig[1].magnitude, s3 = sig[3].magnitude;
        const double pf = fluidPress.magnitude;
        const auto circles =
            stressCircles(in.mohrCirclesSig13, in.mohrCirclesSig23, in.mohrCirclesSig12, in.sig2Filled);

        // Total-stress circles, outlines only, faint.
        if (pf > 0 && fluidPress.showWithoutFluid) {
            for (const StressCircle& c : circles) {
                if (!c.shown) continue;
                const SurfacePath p = stressCircle(w, (c.a + c.b) / 2, (c.a - c.b) / 2);
                g.setPenWidth(c.style->circleWeight);
                g.setColor(c.style->circleColor);
                g.setTransparency(100 - fluidPress.withoutFluidOpacity);
                g.strokePath(p);
            }
        }

        // Effective-stress circles: fill, outline, centre dot.
        for (const StressCircle& c : circles) {
            if (!c.shown) continue;
            const stress& R = pf > 0 ? fluidPress : *c.style;
            const double centre = (c.a + c.b) / 2 - pf;
            const SurfacePath p = stressCircle(w, centre, (c.a - c.b) / 2);
            g.setPenWidth(R.circleWeight);
            g.setColor(R.circleFillColor);
            g.setTransparency(100 - R.circleFillOpacity);
            g.fillPath(p);
            g.setTransparency(0);
            g.setColor(R.circleColor);
            g.strokePath(p);
            centreDot(g, w, centre);
        }

        // The σ1–σ3 dot once more, over the fills of the smaller circles.
        if (in.mohrCirclesSig13) centreDot(g, w, (s1 + s3) / 2 - pf);
    }
    g.setPenWidth(1);
    g.setColor(kBlack);
}

// ---------------------------------------------------------------- reactivation radii

void DrawReactivationAngles(Surface& g, const MohrDiagramState& w, const DiagramInputs& in,
                            DiagramOutput& out)
{
    if (!in.staticFrictionFilled) {
        out.staticFrictionMissing = true;
        return;
    }
    const std::vector<Segment> radii = reactivationRadii(w.oX, w.oY, w.theScale, in.sig2Filled);
    if (radii.empty()) return;

    g.setColor(kBlue);
    g.setPenWidth(w.fmt.constructionWeight);
    g.setTransparency(100 - w.fmt.constructionOpacity);
    for (const Segment& r : radii) {
        SurfacePath path;
        path.moveTo(r.x2, r.y2);
        path.lineTo(r.x1, r.y1);
        g.strokePath(path);
    }
    g.setTransparency(0);
}

// ---------------------------------------------------------------- envelopes

void DrawGriffith(Surface& g, const MohrDiagramState& w, const DiagramInputs& in)
{
    const double T = Tensile;
    const double s = w.theScale;
    // The parabola needs a tensile strength below zero and a usable scale.
    if (!(T < 0) || !std::isfinite(T) || !(s > 0) || !std::isfinite(s)) return;

    const double step = std::fabs(T / 30);
    const double right = W(in) - buf(w), top = buf(w);
    std::vector<double> xs, ys;
    xs.push_back(w.oX + T / s);
    ys.push_back(w.oY);

    // Point k: T + k·step up to the shear axis, reached exactly at k = 30;
    // beyond it (useGriffith) the step doubles.
    int k = 0;
    while (xs.back() <= right && ys.back() >= top) {
        if (static_cast<int>(xs.size()) >= kMaxGriffithPoints) {
            // Far too many steps for this scale: finish at the right margin.
            const double sg = (right - w.oX) * s;
            if (sg > 0) {
                xs.push_back(right);
                ys.push_back(w.oY - 2 * std::sqrt(T * (T - sg)) / s);
            }
            break;
        }
        ++k;
        double sg;
        if (k < 30)
            sg = T + k * step;
        else if (k == 30)
            sg = 0;
        else
            sg = (k - 30) * 2 * step;
        const double tau = 2 * std::sqrt(T * (T - sg));
        if (sg > 0 && !w.fmt.useGriffith) break;
        xs.push_back(w.oX + sg / s);
        ys.push_back(w.oY - tau / s);
    }

    g.setColor(w.fmt.envelopeColor);
    g.setPenWidth(w.fmt.envelopeWeight);
    SurfacePath p;
    p.moveTo(xs[0], ys[0]);
    for (std::size_t i = 1; i < xs.size(); ++i) p.lineTo(xs[i], ys[i]);
    p.moveTo(xs[0], ys[0]);
    for (std::size_t i = 1; i < xs.size(); ++i) p.lineTo(xs[i], 2 * w.oY - ys[i]);
    g.strokePath(p);
}

void DrawCoulomb(Surface& g, const MohrDiagramState& w, const DiagramInputs& in)
{
    drawEnvelope(g, w, toSurfaceEdge(in), cohesion, intFriction, w.fmt.envelopeWeight, w.fmt.envelopeColor, true);
}

void DrawPreexisting(Surface& g, const MohrDiagramState& w, const DiagramInputs& in)
{
    drawEnvelope(g, w, toSurfaceEdge(in), residCohesion, slideFriction, w.fmt.fractureWeight,
                 w.fmt.fractureColor, false);
}

// ---------------------------------------------------------------- plane points

namespace {
// The points with a halo moved after all the others, each part in its
// order; `lifted` holds them on the way.
void liftHalos(std::vector<SurfacePoint>& points, std::vector<SurfacePoint>& lifted)
{
    lifted.clear();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k].halo)
            lifted.push_back(points[k]);
        else if (lifted.empty())
            ++kept;  // nothing lifted yet: already in place
        else
            points[kept++] = points[k];
    }
    if (lifted.empty()) return;
    std::copy(lifted.begin(), lifted.end(), points.begin() + static_cast<std::ptrdiff_t>(kept));
}
}  // namespace

void DrawNormalShear(Surface& g, const MohrDiagramState& w, const DiagramInputs& in,
                     DiagramOutput& out, PlanePointOrder order)
{
    const myPlot& f = w.fmt;
    const double s1 = sig[1].magnitude, s3 = sig[3].magnitude;
    const double pf = fluidPress.magnitude;
    const double s = w.theScale, oX = w.oX, oY = w.oY;
    const EffectiveCircles circles = effectiveCircles(oX, s);
    const bool lines = f.showConstructionLines;
    const bool arcs = f.showConstructionLines && in.sig2AngleText != QLatin1String("90");
    const bool slipColours = plotSlipTendancy && slideFriction > 0;

    std::vector<Overlay> overlay;
    if (!w.planeBuffers) w.planeBuffers = std::make_shared<PlaneLayerBuffers>();
    std::vector<SurfacePoint>& points = w.planeBuffers->points;
    std::vector<SurfacePoint>& candidate = w.planeBuffers->candidate;
    std::vector<char>& drawn = w.planeBuffers->drawn;
    // Room for every plane, on huge pages; far too much room (after a much
    // larger analysis) is given back.
    points.clear();
    fitCapacity(points, plane.size());
    SurfacePointStyle pointStyle;
    pointStyle.radius = f.planeWeight;
    pointStyle.fillPenWidth = 2;
    pointStyle.outline = kWhite;
    pointStyle.outlineWidth = w.savingPDF ? 1 : 2;
    pointStyle.halo = kHaloYellow;
    pointStyle.haloWidth = 8;
    const auto upper = static_cast<std::int64_t>(plane.size()) - 1;
    // Each plane's point (place, colour, halo), for large sets over the
    // cores; a plane outside σ3..σ1 or unchecked gets none.
    // A candidate is read only where drawn marks it written.
    fitCapacity(candidate, static_cast<std::size_t>(std::max<std::int64_t>(upper, 0)) + 1);
    candidate.resize(static_cast<std::size_t>(std::max<std::int64_t>(upper, 0)) + 1);
    drawn.assign(candidate.size(), 0);
    parallelChunks(upper, 32768, 0, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) {
            const aPlane& pl = plane[static_cast<std::size_t>(i)];
            if (!(s3 <= pl.normal && pl.normal <= s1)) continue;
            if (!in.planeIsChecked(i)) continue;
            SurfacePoint& pt = candidate[static_cast<std::size_t>(i)];
            pt.x = (pl.normal - pf) / s + oX;
            pt.y = oY - pl.shear / s;
            pt.halo = pl.selected && f.highlightPlane && !w.savingPDF;
            pt.fill = slipColours
                          ? Module1_GenStructure::slipTendencyColor(Module1_GenStructure::slipTendency(pl))
                          : kRed;
            drawn[static_cast<std::size_t>(i)] = 1;
        }
    });
    for (std::int64_t i = 1; i <= upper; ++i) {
        if (!drawn[static_cast<std::size_t>(i)]) continue;
        const aPlane& pl = plane[static_cast<std::size_t>(i)];
        const SurfacePoint& pt = candidate[static_cast<std::size_t>(i)];
        const double x = pt.x, y = pt.y;
        points.push_back(pt);

        double endX = 0;
        if (lines && constructionLineEnd(circles, pl, endX)) {
            // A pole perpendicular to one axis: the point lies on the circle
            // of the other two, joined to its centre.
            Overlay o;
            o.kind = Overlay::Line;
            o.x1 = x;
            o.y1 = y;
            o.x2 = endX;
            o.y2 = oY;
            overlay.push_back(o);
        }
        if (arcs) {
            // The arcs of constant α2, α3 and α1 through the point, each
            // ending on the two circles that bound it; mirrored below the
            // axis for a negative shear.
            const double sgn = pl.shear < 0 ? -1 : 1;
            for (const ConstructionArc& a : constructionArcs(circles, pl)) {
                if (!a.drawable) continue;
                Overlay o;
                o.kind = Overlay::Arc;
                o.x1 = a.centreX;
                o.y1 = oY;
                o.radius = a.radius;
                o.start = a.start * sgn;
                o.sweep = a.sweep * sgn;
                overlay.push_back(o);
            }
        }
        if (f.showPlaneNumber) {
            Overlay o;
            o.kind = Overlay::Number;
            o.x1 = x + 10;
            o.y1 = y + 10;
            o.text = QString::number(i);
            overlay.push_back(o);
        }
    }

    if (order == PlanePointOrder::SelectionOnTop) liftHalos(points, w.planeBuffers->lifted);
    // Every point in plane order (the haloed ones last, where asked), then
    // the lines, arcs and numbers of all planes over them, each with its
    // own opacity; the surface's transparency is left as it was.
    g.drawPoints(points, pointStyle);
    if (!overlay.empty()) {
        const double kept = g.transparency();
        g.setFont(QStringLiteral("Helvetica"), 12);
        for (const Overlay& o : overlay) {
            g.setColor(f.planeColor);
            if (o.kind == Overlay::Number) {
                g.setTransparency(0);
                g.drawText(o.text, o.x1, o.y1);
                continue;
            }
            g.setTransparency(100 - f.constructionOpacity);
            g.setPenWidth(f.constructionWeight);
            if (o.kind == Overlay::Line) {
                g.drawLine(o.x1, o.y1, o.x2, o.y2);
            } else {
                SurfacePath p;
                p.addArc(o.x1, o.y1, o.radius, o.radius, o.start, o.sweep);
                g.strokePath(p);
            }
        }
        g.setTransparency(kept);
    }

    g.setColor(kBlack);
    g.setPenWidth(1);
    out.statusWritten = true;
    out.statusText = writeStatus(in);
}

// ---------------------------------------------------------------- status line

QString writeStatus(const DiagramInputs& in)
{
    QString text;
    if (in.sig1Filled && in.sig2Filled && in.sig3Filled) {
        const double s1 = sig[1].magnitude, s2 = sig[2].magnitude, s3 = sig[3].magnitude;
        const double ratio = (s2 - s1) / (s3 - s1);
        // σ1 = σ3 leaves the ratio undefined: no ratio part then.
        if (std::isfinite(ratio)) text = QStringLiteral("R = ") + NumText::display(ratio) + QStringLiteral("; ");
    }
    const auto upper = static_cast<std::int64_t>(plane.size()) - 1;
    if (upper >= 1) {
        if (in.angle1Filled && in.angle2Filled && in.angle3Filled && !selectedPlanes.empty()) {
            const std::int64_t p = selectedPlanes.front();
            // A stale number (planes removed since) names no plane: no plane part.
            if (p >= 1 && p <= nPlanes && p <= upper) {
                const aPlane& pl = plane[static_cast<std::size_t>(p)];
                // A plane without stresses (angles that give no direction,
                // such as a new plane's 0, 90, 0) has none to report.
                if (hasStresses(pl)) {
                    // Rounding noise of the stress scale shows as 0.
                    const double largest = std::fmax(
                        std::fmax(std::fabs(sig[1].magnitude), std::fabs(sig[2].magnitude)), std::fabs(sig[3].magnitude));
                    text += QStringLiteral("stress on Plane: σ(n) = ") +
                            NumText::display(NumText::zeroStressNoise(pl.normal, largest)) + QStringLiteral("; τ = ") +
                            NumText::display(NumText::zeroStressNoise(pl.shear, largest));
                }
            }
        }
    } else {
        selectedPlanes.clear();
    }
    return text;
}

}  // namespace Corvale
