/*
 * Rebuilds the Mohr diagram as an SVG document by sending each layer through the svg_Module
 * element writers. writeMohrSVG derives a Frame from the state, writes the header, then each
 * enabled layer in drawing order, and finally closes the svg element. Each stress becomes a pixel
 * as x = oX + σ/s and y = oY − τ/s. saveMohrSVG points this thread's svg_Module::t at a stream on
 * a SaveFile for the duration of the write and restores the earlier pointer afterwards. Large
 * plane sets are formatted on several threads, each into its own string through its own
 * thread_local t, and then appended in order.
 */
#include "svg/mohrsvg.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/savefile.h"
#include "mohr/construction.h"
#include "mohr/stressonplane.h"
#include "render/svgwriter.h"
#include "model/parallel.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Corvale {

namespace {

using Module1_GenStructure::kDeg;
using Module1_GenStructure::kPi;

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlue = 0x0000FF;
const QString kFont = QStringLiteral("Helvetica");

// Ticks per half-axis at most, whatever the scale.
constexpr int kMaxTicks = 1000;
// Griffith points per envelope at most: past this the 0.5-unit step
// widens so the curve keeps this many points.
constexpr std::int64_t kMaxGriffithPoints = 2000;
// From this many planes on, the plane points are written over the cores.
constexpr std::int64_t kParallelPlanes = 20000;
// Points of one construction arc at most (a half turn in 2° steps needs 92).
constexpr int kMaxArcPoints = 200;

struct Frame {
    // s divides a stress to give pixels, oX and oY are the pixel origin of the axes, b is the
    // margin kept free at each edge, and W and H are the canvas size.
    double s, oX, oY, b, W, H;
};

Frame frameOf(const MohrDiagramState& w, const DiagramInputs& in)
{
    return {w.theScale, w.oX, w.oY, static_cast<double>(w.buffer), static_cast<double>(in.canvasWidth),
            static_cast<double>(in.canvasHeight)};
}

void writeLine(const char* text) { *svg_Module::t << text << '\n'; }

// ---------------------------------------------------------------- circles

void circlesLayer(const Frame& f, const DiagramInputs& in)
{
    // Without both σ1 and σ3 there are no circles to draw, so the layer writes nothing.
    if (!(in.sig1Filled && in.sig3Filled)) return;
    const double pf = fluidPress.magnitude;
    // A radius is never negative in an SVG document (σ1 typed below σ3 for
    // a moment): the circle is drawn as on the screen.
    auto radius = [&](const StressCircle& c) { return std::fabs((c.a - c.b) / 2 / f.s); };
    const auto circles = stressCircles(in.mohrCirclesSig13, in.mohrCirclesSig23, in.mohrCirclesSig12, in.sig2Filled);
    // Under fluid pressure, the circles are first drawn unfilled at their unshifted centres with
    // the without-fluid opacity, so the shifted circles drawn next lie over them.
    if (pf > 0 && fluidPress.showWithoutFluid) {
        for (const StressCircle& c : circles) {
            if (!c.shown) continue;
            svg_Module::writeSVGCircle(f.oX + ((c.a + c.b) / 2) / f.s, f.oY, radius(c), kBlack, 0,
                                       c.style->circleColor, fluidPress.withoutFluidOpacity,
                                       c.style->circleWeight);
        }
    }
    for (const StressCircle& c : circles) {
        if (!c.shown) continue;
        const stress& S = pf > 0 ? fluidPress : *c.style;
        // Under fluid pressure every circle takes the fluid style and moves left by pf. For
        // example, a = 100, b = 40, pf = 20 and s = 0.5 give cx = oX + 100 and radius 60.
        const double cx = f.oX + ((c.a + c.b) / 2 - pf) / f.s;
        svg_Module::writeSVGCircle(cx, f.oY, radius(c), S.circleFillColor, S.circleFillOpacity,
                                   S.circleColor, 100, S.circleWeight);
        // A radius-2 dot marks each centre, filled and stroked in the circle colour.
        svg_Module::writeSVGCircle(cx, f.oY, 2, S.circleColor, 100, S.circleColor, 100, S.circleWeight);
    }
}

// ---------------------------------------------------------------- axes

void axesGroup(const Frame& f, const myPlot& fmt)
{
    const Color ac = fmt.axesColor;
    const double aw = fmt.axesWeight;
    writeLine("<g>");
    svg_Module::writeSVGLine(f.b, f.oY, f.W - f.b, f.oY, ac, 100, aw);
    svg_Module::writeSVGText(QStringLiteral("σ(n)"), f.W - f.b - 10, f.oY - 5, kFont, 14, kBlack);
    svg_Module::writeSVGLine(f.oX, f.b, f.oX, f.H - f.b, ac, 100, aw);
    svg_Module::writeSVGText(QStringLiteral("τ"), f.oX + 10, f.b, kFont, 14, kBlack);

    // A number every 50 stress units when 10 units take fewer than 40
    // pixels, else every 20. Each row ends at the first tick past its end
    // (or at a position that is not a number).
    const std::int64_t L = 10 / f.s < 40 ? 50 : 20;
    // Ticks fall every 10 stress units. For example, with s = 0.5, 10 units take 20 pixels, so
    // labels go every 50; with s = 0.1 they take 100 pixels, so labels go every 20. kMaxTicks ends
    // a row even when a tiny s would fit thousands of ticks.
    for (int i = 1; i <= kMaxTicks; ++i) {  // positive σ, numbered
        const std::int64_t k = 10 * i;
        const double d = static_cast<double>(k) / f.s;
        const double x = f.oX + d;
        if (!(x <= f.W - f.b)) break;
        svg_Module::writeSVGLine(x, f.oY + 3, x, f.oY - 3, ac, 100, aw);
        // A label sits 6 pixels left of its tick and 14 below the axis; only multiples of L get
        // one.
        if (k % L == 0) svg_Module::writeSVGText(QString::number(k), f.oX - 6 + d, f.oY + 14, kFont, 10, kBlack);
    }
    // The negative σ and negative τ rows get ticks only, never numbers.
    for (int i = 1; i <= kMaxTicks; ++i) {  // negative σ
        const double x = f.oX - 10.0 * i / f.s;
        if (!(x >= f.b)) break;
        svg_Module::writeSVGLine(x, f.oY + 3, x, f.oY - 3, ac, 100, aw);
    }
    for (int i = 1; i <= kMaxTicks; ++i) {  // negative τ, below the axis
        const double y = f.oY + 10.0 * i / f.s;
        if (!(y <= f.H - f.b)) break;
        svg_Module::writeSVGLine(f.oX + 3, y, f.oX - 3, y, ac, 100, aw);
    }
    for (int i = 1; i <= kMaxTicks; ++i) {  // positive τ, numbered
        const std::int64_t k = 10 * i;
        const double d = static_cast<double>(k) / f.s;
        const double y = f.oY - d;
        if (!(y >= f.b)) break;
        svg_Module::writeSVGLine(f.oX + 3, y, f.oX - 3, y, ac, 100, aw);
        // The τ labels share one column 21 pixels left of the axis, shifted 3 pixels down to line
        // up with their ticks.
        if (k % L == 0) svg_Module::writeSVGText(QString::number(k), f.oX - 21, f.oY + 3 - d, kFont, 10, kBlack);
    }
    writeLine("</g>");
}

// ---------------------------------------------------------------- envelopes

void slidingEnvelope(const Frame& f, const myPlot& fmt)
{
    // This uses residual cohesion and sliding friction; failureEnvelopes passes cohesion and
    // internal friction to the same geometry.
    const EnvelopeLines e = envelopeLines(f.oX, f.oY, f.s, f.b, f.W, f.H, residCohesion, slideFriction);
    // Both lines start a pixel above their intercepts ±c_r.
    svg_Module::writeSVGLine(e.x0, e.yUp - 1, e.xUpEnd, e.yUpEnd, fmt.fractureColor, 100, fmt.fractureWeight);
    svg_Module::writeSVGLine(e.x0, e.yDown - 1, e.xDownEnd, e.yDownEnd, fmt.fractureColor, 100,
                             fmt.fractureWeight);
}

void failureEnvelopes(const Frame& f, const myPlot& fmt)
{
    const double T = Tensile, C = cohesion;
    const double absT = std::fabs(T);
    // Griffith points every 0.5 stress units from σ = T towards the shear
    // axis, Int(2|T|) of them; a coarser step for a very large |T|.
    std::int64_t n = 0;
    double step = 0.5;
    // With T = −10, n = 20 points run from σ = −10 to −0.5. With |T| = 5000, 2|T| exceeds the cap,
    // so n = 2000 and step = 2.5. A T that is not finite leaves n = 0 and no Griffith part.
    if (std::isfinite(T)) {
        if (2 * absT <= static_cast<double>(kMaxGriffithPoints)) {
            n = static_cast<std::int64_t>(2 * absT);
        } else {
            n = kMaxGriffithPoints;
            step = absT / static_cast<double>(kMaxGriffithPoints);
        }
    }
    // This is the stress at the top margin. The Coulomb segment is added only when it exceeds C,
    // that is, when the intercept at τ = C falls below that margin.
    const double tauTop = (f.oY - f.b) * f.s;
    const bool coulomb = tauTop > C;
    const EnvelopeLines e = envelopeLines(f.oX, f.oY, f.s, f.b, f.W, f.H, C, intFriction);

    // Index 0 is an unused slot because writeSVGPolyline reads from index 1. One buffer serves
    // both sides, with every slot rewritten on each pass. With n = 0 and no Coulomb part, the
    // count passed is 0 and nothing is written.
    std::vector<double> p(static_cast<std::size_t>(2 * n + (coulomb ? 4 : 0) + 1), 0.0);
    for (int side = 0; side < 2; ++side) {
        // dir = −1 puts the upper curve above the axis, because pixel y grows downwards.
        const double dir = side == 0 ? -1 : 1;  // upper polyline first
        for (std::int64_t k = 0; k < n; ++k) {
            const double sg = T + step * static_cast<double>(k);
            // The first point is forced onto the axis. With T = −10, the second point, σ = −9.5,
            // gives τ = √(−380 + 400) ≈ 4.47.
            const double tau = k == 0 ? 0.0 : std::sqrt(4 * absT * sg + 4 * T * T);
            p[static_cast<std::size_t>(2 * k + 1)] = f.oX + sg / f.s;
            p[static_cast<std::size_t>(2 * k + 2)] = f.oY + dir * tau / f.s;
        }
        if (coulomb) {
            const auto j = static_cast<std::size_t>(2 * n);
            p[j + 1] = e.x0;
            p[j + 2] = side == 0 ? e.yUp : e.yDown;
            p[j + 3] = side == 0 ? e.xUpEnd : e.xDownEnd;
            p[j + 4] = side == 0 ? e.yUpEnd : e.yDownEnd;
        }
        svg_Module::writeSVGPolyline(p, static_cast<std::int64_t>(p.size()) - 1, kBlack, 0, fmt.envelopeColor,
                                     100, fmt.envelopeWeight);
    }
}

// ---------------------------------------------------------------- plane points

// An arc as a polyline: its start, a point every 2° while the turned angle
// stays within the sweep, and its end. below mirrors it about the σ axis,
// as for a point of negative shear.
void constructionArc(const Frame& f, const ConstructionArc& a, bool below, const myPlot& fmt,
                     std::vector<double>& p)
{
    const double step = 2 / kDeg;
    const double mirror = below ? -1 : 1;
    // Resets the reused buffer to the single unused slot at index 0, which writeSVGPolyline skips.
    p.assign(1, 0.0);
    auto add = [&](double theta) {
        p.push_back(a.centreX - a.radius * std::cos(theta));
        p.push_back(f.oY - mirror * a.radius * std::sin(theta));
    };
    double theta = a.start + kPi;
    add(theta);
    double phi = 0;
    // A sweep of 5° yields the start, the 2° and 4° points, and the exact end: four points in all.
    // A sweep longer than kMaxArcPoints steps stops at the last step without the exact end point.
    for (int i = 0; i < kMaxArcPoints; ++i) {
        phi += step;
        if (phi > a.sweep) {
            add(a.start + kPi + a.sweep);
            break;
        }
        theta += step;
        add(theta);
    }
    svg_Module::writeSVGPolyline(p, static_cast<std::int64_t>(p.size()) - 1, kBlack, 0, fmt.planeColor,
                                 fmt.constructionOpacity, fmt.constructionWeight);
}

void planePoints(const Frame& f, const myPlot& fmt, const DiagramInputs& in)
{
    // Resolves the stress on each plane before any normal or shear is read below.
    CalcStressOnPlane();
    const double s1 = sig[1].magnitude, s3 = sig[3].magnitude;
    const double pf = fluidPress.magnitude;
    const EffectiveCircles circles = effectiveCircles(f.oX, f.s);
    const bool arcs = fmt.showConstructionLines && in.sig2AngleText != QLatin1String("90");
    const bool slipColours = plotSlipTendancy && slideFriction > 0;
    std::vector<double> arcPoints;

    // Planes count from 1; the min also keeps i inside plane when nPlanes exceeds its size.
    const auto upper = std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1);
    // The scratch vector is a parameter, not the captured one, so each worker thread hands
    // constructionArc its own buffer.
    auto writePlane = [&](std::int64_t i, std::vector<double>& arcPoints) {
        const aPlane& pl = plane[static_cast<std::size_t>(i)];
        // Only planes whose normal stress lies between σ3 and σ1 are drawn; a NaN normal fails
        // this test too.
        if (!(s3 <= pl.normal && pl.normal <= s1)) return;
        if (!in.planeIsChecked(i)) return;

        const double x = f.oX + (pl.normal - pf) / f.s;
        const double y = f.oY - pl.shear / f.s;
        const Color colour = slipColours
                                 ? Module1_GenStructure::slipTendencyColor(Module1_GenStructure::slipTendency(pl))
                                 : fmt.planeColor;
        double endX = 0;
        if (fmt.showConstructionLines && constructionLineEnd(circles, pl, endX))
            svg_Module::writeSVGLine(x, y, endX, f.oY, fmt.planeColor, fmt.constructionOpacity,
                                     fmt.constructionWeight);
        if (arcs) {
            for (const ConstructionArc& a : constructionArcs(circles, pl))
                if (a.drawable) constructionArc(f, a, pl.shear < 0, fmt, arcPoints);
        }
        // Each point is a circle of radius planeWeight in the slip-tendency or plane colour,
        // ringed in white 2 pixels wide.
        svg_Module::writeSVGCircle(x, y, fmt.planeWeight, colour, 100, kWhite, 100, 2);
        if (fmt.showPlaneNumber)
            svg_Module::writeSVGText(QString::number(i), x + 8, y + 8, kFont, 12, fmt.planeColor);
    };
    // Below kParallelPlanes, the planes go straight to the file on this thread.
    if (upper < kParallelPlanes) {
        for (std::int64_t i = 1; i <= upper; ++i) writePlane(i, arcPoints);
        return;
    }
    // Chunks of planes are written over the cores, each into a text of its
    // own through the same element writers, then onto the file in order.
    const int cores = coreCount();
    constexpr std::int64_t kChunk = 8192;
    // One round covers 8192 planes per core. For example, with 4 cores a round is 32768 planes, so
    // upper = 40000 takes one full round of 4 chunks and then a round of 7232 planes in a single
    // chunk.
    const std::int64_t round = kChunk * cores;
    std::vector<QString> texts(static_cast<std::size_t>(cores));
    QTextStream* const file = svg_Module::t;
    for (std::int64_t first = 1; first <= upper; first += round) {
        const std::int64_t n = std::min(round, upper - first + 1);
        const std::int64_t chunks = (n + kChunk - 1) / kChunk;
        // Each worker takes chunk numbers a to b, counted from 1. Chunk c covers planes from first
        // + (c − 1)·8192, and its text goes to texts[c − 1], so no two workers share a string.
        // Since t is thread_local, pointing it at the local stream redirects only this worker's
        // writers, and the earlier value is put back afterwards.
        parallelChunks(chunks, 1, 0, [&](std::int64_t a, std::int64_t b) {
            QTextStream* const kept = svg_Module::t;
            std::vector<double> points;
            for (std::int64_t c = a; c <= b; ++c) {
                QString& text = texts[static_cast<std::size_t>(c - 1)];
                text.clear();
                QTextStream stream(&text);
                svg_Module::t = &stream;
                const std::int64_t from = first + (c - 1) * kChunk, to = std::min(upper, from + kChunk - 1);
                for (std::int64_t i = from; i <= to; ++i) writePlane(i, points);
                stream.flush();
            }
            svg_Module::t = kept;
        });
        // Appending after each round, in chunk order, gives the file the same plane order as the
        // single-thread path.
        for (std::int64_t c = 0; c < chunks; ++c) *file << texts[static_cast<std::size_t>(c)];
    }
}

// ---------------------------------------------------------------- reactivation radii

void reactivationLayer(const Frame& f, const myPlot& fmt, const DiagramInputs& in)
{
    // Each radius is drawn in blue at the construction-line opacity and weight.
    for (const Segment& r : reactivationRadii(f.oX, f.oY, f.s, in.sig2Filled))
        svg_Module::writeSVGLine(r.x1, r.y1, r.x2, r.y2, kBlue, fmt.constructionOpacity, fmt.constructionWeight);
}

}  // namespace

void writeMohrSVG(const MohrDiagramState& w, const DiagramInputs& in)
{
    const Frame f = frameOf(w, in);
    svg_Module::writeSVGHeader(f.W, f.H);
    // The call order is the stacking order: each layer is drawn over those before it.
    circlesLayer(f, in);
    axesGroup(f, w.fmt);
    if (in.plotPreexistingFractures) slidingEnvelope(f, w.fmt);
    if (in.plotGriffithCoulombFailure) failureEnvelopes(f, w.fmt);
    // With no planes, the plane layer and its stress resolution are skipped.
    if (nPlanes >= 1) planePoints(f, w.fmt, in);
    if (in.plotReactivationAngles) reactivationLayer(f, w.fmt, in);
    writeLine("</svg>");
}

bool saveMohrSVG(const QString& path, const MohrDiagramState& w, const DiagramInputs& in, QString* message)
{
    SaveFile file(path);
    // Each failure path cancels the SaveFile so the partial export is discarded, then builds the
    // message from the file's own failure text.
    auto failed = [&] {
        file.cancelWriting();
        if (message) *message = file.failureMessage(svgCannotWriteMessage());
        return false;
    };
    // Binary mode: every line ends with a line feed on every platform.
    if (!file.open(QIODevice::WriteOnly)) return failed();
    QTextStream stream(&file);
    // The earlier stream is kept and put back afterwards, so a caller that had t set finds it
    // unchanged.
    QTextStream* const kept = svg_Module::t;
    svg_Module::t = &stream;
    writeMohrSVG(w, in);
    stream.flush();
    svg_Module::t = kept;
    // Flushing first lets errors from the last writes show in these checks; only a clean stream
    // and device lead to the commit.
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) return failed();
    if (!file.commit()) return failed();
    if (message) message->clear();
    return true;
}

QString svgCannotWriteMessage()
{
    return QStringLiteral("The file is already in use or you do not have permission to write to that directory");
}

}  // namespace Corvale
