#include "model/corvale.h"

#include "model/bigmemory.h"
#include "model/genstructure.h"

#include <algorithm>
#include <cmath>

namespace Corvale {

std::array<stress, 4> sig{};
stress fluidPress{};
double cohesion = 0;
double intFriction = 0;
double residCohesion = 0;
double slideFriction = 0;
double Tensile = 0;
std::int64_t nPlanes = 0;
std::vector<aPlane> plane(1);
std::vector<std::int64_t> selectedPlanes;
double TransMatGeo[4][4] = {};
bool tensorCalculated = false;
bool TensorWindowVisible = false;
bool interactiveUpdate = true;
namespace {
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
    if (!interactiveUpdatesEnded) interactiveUpdate = previous_;
}

void endInteractiveUpdates()
{
    interactiveUpdatesEnded = true;
    interactiveUpdate = false;
}

std::size_t planeRoom(std::size_t records) { return records + records / 4 + 16; }

void setPlaneCount(std::int64_t n)
{
    if (n < 0) n = 0;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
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

// The values of the model (no planes) into a, or a's into the model.
void copyValues(const Analysis& from, Analysis& to) noexcept
{
    to.sig = from.sig;
    to.fluidPress = from.fluidPress;
    to.cohesion = from.cohesion;
    to.intFriction = from.intFriction;
    to.residCohesion = from.residCohesion;
    to.slideFriction = from.slideFriction;
    to.Tensile = from.Tensile;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) to.TransMatGeo[r][c] = from.TransMatGeo[r][c];
    to.tensorCalculated = from.tensorCalculated;
}

void modelValuesInto(Analysis& a) noexcept
{
    a.sig = sig;
    a.fluidPress = fluidPress;
    a.cohesion = cohesion;
    a.intFriction = intFriction;
    a.residCohesion = residCohesion;
    a.slideFriction = slideFriction;
    a.Tensile = Tensile;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a.TransMatGeo[r][c] = TransMatGeo[r][c];
    a.tensorCalculated = tensorCalculated;
}

}  // namespace

Analysis Analysis::valuesOfModel()
{
    Analysis a;
    modelValuesInto(a);
    a.planes.resize(1);
    return a;
}

void Analysis::putValuesInModel() const noexcept
{
    Corvale::sig = sig;
    Corvale::fluidPress = fluidPress;
    Corvale::cohesion = cohesion;
    Corvale::intFriction = intFriction;
    Corvale::residCohesion = residCohesion;
    Corvale::slideFriction = slideFriction;
    Corvale::Tensile = Tensile;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Corvale::TransMatGeo[r][c] = TransMatGeo[r][c];
    Corvale::tensorCalculated = tensorCalculated;
}

void Analysis::swapWithModel() noexcept
{
    Analysis model;  // its vectors stay empty: nothing is allocated
    modelValuesInto(model);
    putValuesInModel();
    copyValues(model, *this);
    planes.swap(plane);
    selectedPlanes.swap(Corvale::selectedPlanes);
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
    strike = Zero360(poleTrd + 90);
    dip = 90 - polePlg;
}

void planeToGeo(std::int64_t p)
{
    if (p < 1 || p > nPlanes) return;
    planeToGeo(plane[static_cast<std::size_t>(p)]);
}

void planeToGeo(aPlane& pl)
{
    using namespace Module1_GenStructure;
    double angles[4] = {0, pl.sig1Angle, pl.sig2Angle, pl.sig3Angle};
    double cosines[4] = {};
    StressToGeoCoords(angles, cosines, pl.poleTrd, pl.polePlg, pl.strike, pl.dip);
    pl.alpha = safeAcos(cosines[1]) * kDeg;
    pl.beta = safeAcos(cosines[2]) * kDeg;
    pl.gamma = safeAcos(cosines[3]) * kDeg;
}

}  // namespace Corvale

namespace Module1_GenStructure {
QString printerSettings;
}
