/*
 * Defines the shared model variables with their start values and keeps them consistent. resetModel
 * restores every start value. NonInteractive and endInteractiveUpdates control interactiveUpdate.
 * setPlaneCount and planeRoom size the plane list. The Analysis members copy or exchange values
 * with the model through one list in eachValue. StressToGeoCoords and planeToGeo turn a plane's
 * angles to the principal axes into a geographic orientation through TransMatGeo, which must
 * already hold the principal axes.
 */
#include "model/corvale.h"

#include "model/bigmemory.h"
#include "model/genstructure.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Corvale {

std::array<stress, 4> sig{};
stress fluidPress{};
double cohesion = 0;
double intFriction = 0;
double residCohesion = 0;
double slideFriction = 0;
double Tensile = 0;
std::int64_t nPlanes = 0;
// Starts with one record, the unused element 0, so plane.size() == nPlanes + 1 holds from the
// start with nPlanes 0.
std::vector<aPlane> plane(1);
std::vector<std::int64_t> selectedPlanes;
double TransMatGeo[4][4] = {};
bool tensorCalculated = false;
bool TensorWindowVisible = false;
bool interactiveUpdate = true;
namespace {
// Only endInteractiveUpdates sets it and only resetModel clears it; NonInteractive's destructor
// reads it.
bool interactiveUpdatesEnded = false;
}
bool PreserveGeogrCoords = true;
bool plotSlipTendancy = false;
bool tensorSignConv = false;
bool sig1AngleChanged = false;

void resetModel()
{
    sig.fill(stress{});
    fluidPress = stress{};
    cohesion = intFriction = residCohesion = slideFriction = Tensile = 0;
    nPlanes = 0;
    // assign rather than clear, so the unused record 0 stays and the size rule still holds.
    plane.assign(1, aPlane{});
    selectedPlanes.clear();
    for (auto& row : TransMatGeo)
        for (double& x : row) x = 0;
    tensorCalculated = false;
    TensorWindowVisible = false;
    interactiveUpdate = true;
    interactiveUpdatesEnded = false;
    PreserveGeogrCoords = true;
    plotSlipTendancy = false;
    tensorSignConv = false;
    sig1AngleChanged = false;
    Module1_GenStructure::printerSettings.clear();
}

NonInteractive::NonInteractive() : previous_(interactiveUpdate) { interactiveUpdate = false; }

NonInteractive::~NonInteractive()
{
    // Once endInteractiveUpdates has run, a guard ending later leaves interactiveUpdate false
    // instead of restoring the true it found.
    if (!interactiveUpdatesEnded) interactiveUpdate = previous_;
}

void endInteractiveUpdates()
{
    interactiveUpdatesEnded = true;
    interactiveUpdate = false;
}

// For 1,000,001 records this gives 1,000,001 + 250,000 + 16 = 1,250,017; the 16 gives small lists
// room as well.
std::size_t planeRoom(std::size_t records) { return records + records / 4 + 16; }

void setPlaneCount(std::int64_t n)
{
    if (n < 0) n = 0;
    // One more than n for the unused record 0; a negative n is taken as no planes, so size is at
    // least 1.
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // Grows through a fresh vector reserved to planeRoom with huge-page advice, copying the old
    // records. resize then zero-fills the new ones, so later additions seldom move the list.
    if (size > plane.capacity()) {
        std::vector<aPlane> grown;
        reserveLarge(grown, planeRoom(size));
        grown.assign(plane.begin(), plane.end());
        plane.swap(grown);
    }
    plane.resize(size);
    nPlanes = n;
}

namespace {

template <typename T>
void put(T& to, const T& from)
{
    to = from;
}
// Built-in arrays cannot be assigned, so they are copied element by element, recursing once more
// for each row of TransMatGeo.
template <typename T, std::size_t N>
void put(T (&to)[N], const T (&from)[N])
{
    for (std::size_t i = 0; i < N; ++i) put(to[i], from[i]);
}

// Calls f(its value, the model's variable) for each value an analysis holds.
template <typename A, typename F>
void eachValue(A& a, F&& f)
{
    // Each shared value is listed only here, so valuesOfModel, putValuesInModel and swapWithModel
    // always cover the same set.
    f(a.sig, sig);
    f(a.fluidPress, fluidPress);
    f(a.cohesion, cohesion);
    f(a.intFriction, intFriction);
    f(a.residCohesion, residCohesion);
    f(a.slideFriction, slideFriction);
    f(a.Tensile, Tensile);
    f(a.TransMatGeo, TransMatGeo);
    f(a.tensorCalculated, tensorCalculated);
}

}  // namespace

Analysis Analysis::valuesOfModel()
{
    Analysis a;
    eachValue(a, [](auto& mine, const auto& model) { put(mine, model); });
    // Only record 0, so putting it in place leaves the model with no planes but with the size rule
    // intact.
    a.planes.resize(1);
    return a;
}

void Analysis::putValuesInModel() const noexcept
{
    eachValue(*this, [](const auto& mine, auto& model) { put(model, mine); });
}

void Analysis::swapWithModel() noexcept
{
    eachValue(*this, [](auto& mine, auto& model) { std::swap(mine, model); });
    planes.swap(plane);
    selectedPlanes.swap(Corvale::selectedPlanes);
    // Recomputed from the list swapped in; max keeps it at 0 when that list is empty.
    nPlanes = std::max<std::int64_t>(0, static_cast<std::int64_t>(plane.size()) - 1);
}

void StressToGeoCoords(double angles[4], double cosines[4], double& poleTrd, double& polePlg,
                       double& strike, double& dip)
{
    using namespace Module1_GenStructure;
    // The pole's direction cosines in the principal frame: cos(angle) for
    // every angle, negative ones included, exactly as the stresses are
    // resolved on the plane, so strike and dip describe the plane drawn.
    for (int i = 1; i <= 3; ++i) angles[i] = std::cos(angles[i] / kDeg);
    // Sums the pole's cosine along principal axis k times row k of TransMatGeo, giving north, east
    // and down for j = 1, 2, 3.
    for (int j = 1; j <= 3; ++j) {
        cosines[j] = 0;
        for (int k = 1; k <= 3; ++k) cosines[j] += angles[k] * TransMatGeo[k][j];
    }
    double trend = 0, plunge = 0;
    cartTOpolar(cosines[1], cosines[2], cosines[3], trend, plunge);
    poleTrd = trend * kDeg;
    polePlg = plunge * kDeg;
    // The lower-hemisphere end, trend 0 ≤ t < 360.
    settleLowerLine(poleTrd, polePlg);
    // Right-hand rule: strike lies 90° clockwise of the pole's trend and dip is the complement of
    // its plunge. A pole at 30/60 gives strike 120, dip 30.
    strike = Zero360(poleTrd + 90);
    dip = 90 - polePlg;
}

void planeToGeo(std::int64_t p)
{
    // Numbers outside 1..nPlanes, including 0, change nothing.
    if (p < 1 || p > nPlanes) return;
    planeToGeo(plane[static_cast<std::size_t>(p)]);
}

void planeToGeo(aPlane& pl)
{
    using namespace Module1_GenStructure;
    // Slot 0 is unused; StressToGeoCoords overwrites these angles with cosines.
    double angles[4] = {0, pl.sig1Angle, pl.sig2Angle, pl.sig3Angle};
    double cosines[4] = {};
    StressToGeoCoords(angles, cosines, pl.poleTrd, pl.polePlg, pl.strike, pl.dip);
    // The pole's angles to north, east and down, taken from its geographic direction cosines.
    pl.alpha = safeAcos(cosines[1]) * kDeg;
    pl.beta = safeAcos(cosines[2]) * kDeg;
    pl.gamma = safeAcos(cosines[3]) * kDeg;
}

}  // namespace Corvale

namespace Module1_GenStructure {
QString printerSettings;
}
