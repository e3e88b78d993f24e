// The shared analysis state of the program.
//
// Every window and menu handler reads and writes these variables directly.
// Arrays keep the program's numbering: stresses, planes and matrix rows and
// columns count from 1; index 0 is present and never used.
#pragma once

#include "model/color.h"

#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Corvale {

// One principal stress with its axis and the style of one Mohr circle.
// sig(1) styles the σ1–σ3 circle, sig(2) the σ1–σ2 circle and sig(3) the
// σ2–σ3 circle; fluidPress styles the effective-stress circles.
struct stress {
    double magnitude = 0;
    Color circleColor = 0;
    double circleWeight = 0;
    Color circleFillColor = 0;
    double circleFillOpacity = 0;    // percent; 0 draws no fill
    bool showWithoutFluid = false;   // fluidPress only
    double withoutFluidOpacity = 0;  // fluidPress only, percent
    double axisTrd = 0;
    double axisPlg = 0;
    double axisAlpha = 0;
    double axisBeta = 0;
    double axisGamma = 0;
};

// One plane. Angles in degrees, stresses in the user's unit; normal, shear
// and traction are total stresses.
// The angles to the principal axes and the stresses resolved from them
// stand together, so every redraw touches as little memory as it can.
struct aPlane {
    double alpha = 0, beta = 0, gamma = 0;  // pole to north, east, down
    double poleTrd = 0, polePlg = 0;
    double strike = 0, dip = 0;             // right-hand rule
    bool selected = false;
    bool drawn = true;  // its item in Plot > "Stress on a Plane" is checked
    double sig1Angle = 0, sig2Angle = 0, sig3Angle = 0;  // pole to σ1, σ2, σ3
    double normal = 0;
    double shear = 0;
    double shearTrd = 0, shearPlg = 0;
    double traction = 0;
    double tractionTrd = 0, tractionPlg = 0;
};

// Whether the last resolution gave the plane stresses: a plane whose angles
// to the principal axes give no direction has none, and every computed
// field of it (normal, shear, traction and their directions) holds NaN.
inline bool hasStresses(const aPlane& p) { return std::isfinite(p.normal) && std::isfinite(p.shear); }

// Stresses at start: four records, every field 0; sig[1..3] are σ1..σ3.
extern std::array<stress, 4> sig;
extern stress fluidPress;  // magnitude = pore fluid pressure Pf

extern double cohesion;       // C of intact rock
extern double intFriction;    // μ = tan φ of intact rock (always a coefficient)
extern double residCohesion;  // cohesion of pre-existing fractures
extern double slideFriction;  // static friction coefficient of fractures
extern double Tensile;        // tensile strength, negative by convention

extern std::int64_t nPlanes;
// plane[1..nPlanes] are the planes; plane.size() == nPlanes + 1 always.
// Never hold a reference into it across code that adds or removes planes.
extern std::vector<aPlane> plane;
// Numbers of the selected planes in selection order; [0] is the plane the
// status line reports.
extern std::vector<std::int64_t> selectedPlanes;

// Row i (1..3): north, east and down direction cosines of principal axis i.
extern double TransMatGeo[4][4];

extern bool tensorCalculated;
extern bool TensorWindowVisible;
// False while code, not the user, writes the fields: the fields' change
// handlers then leave the model alone. Set it through NonInteractive.
extern bool interactiveUpdate;
extern bool PreserveGeogrCoords;
extern bool plotSlipTendancy;
extern bool tensorSignConv;
extern bool sig1AngleChanged;

// Holds interactiveUpdate false while it lives and gives back the value it
// found when it goes, on every way out of the scope. Once the program has
// begun to quit (endInteractiveUpdates), nothing gives it back.
class NonInteractive {
public:
    NonInteractive();
    ~NonInteractive();
    NonInteractive(const NonInteractive&) = delete;
    NonInteractive& operator=(const NonInteractive&) = delete;

private:
    bool previous_;
};

// The program is quitting: interactiveUpdate is false for good (until
// resetModel).
void endInteractiveUpdates();

// Puts every variable back to its start value. The program calls it once
// before anything else; tests call it to begin from a clean state.
void resetModel();

// Resizes the plane list to n planes (new records all zero), keeping
// nPlanes and the array's upper bound equal.
void setPlaneCount(std::int64_t n);
// The capacity to reserve for `records` plane records: room for planes
// added later, so a plane added to a million moves none of them (room never
// written holds no memory).
std::size_t planeRoom(std::size_t records);

// An analysis held beside the model's: what Open and Import put in place
// at once. It is built aside (its planes, and the values read or computed
// for it) while the model stays as it was, then swapped with the model's
// own, which allocates nothing and cannot fail; swapped again, the
// earlier analysis is back as it was. The circle styles of the stresses
// travel with them, so an analysis made from the model's values keeps them.
struct Analysis {
    std::array<stress, 4> sig{};
    stress fluidPress{};
    double cohesion = 0, intFriction = 0, residCohesion = 0, slideFriction = 0, Tensile = 0;
    double TransMatGeo[4][4] = {};
    bool tensorCalculated = false;
    // planes[0] unused, as in the model (so never empty once it is put in
    // place); nPlanes is planes.size() − 1.
    std::vector<aPlane> planes;
    std::vector<std::int64_t> selectedPlanes;

    // The model's values (not its planes: planes holds only element 0).
    static Analysis valuesOfModel();
    // Puts these values (not the planes) into the model.
    void putValuesInModel() const noexcept;
    // Exchanges everything with the model: values, planes, nPlanes and the
    // selection.
    void swapWithModel() noexcept;
};

// Turns a plane's angles to the principal axes (angles[1..3], degrees) into
// its geographic pole through TransMatGeo. angles[] is overwritten with the
// pole's direction cosines in the principal frame; cosines[1..3] receive the
// north, east and down direction cosines of the pole.
void StressToGeoCoords(double angles[4], double cosines[4], double& poleTrd,
                       double& polePlg, double& strike, double& dip);

// Gives plane p its geographic orientation from its angles (alpha, beta,
// gamma, poleTrd, polePlg, strike, dip). Call only while tensorCalculated.
void planeToGeo(std::int64_t p);
// The same for a plane record.
void planeToGeo(aPlane& p);

// The reactivation calculation returns its points as plane records (of a
// point, normal is its effective normal stress and shear its shear stress;
// the other members keep their start values).
using aaPlane = aPlane;

}  // namespace Corvale

namespace Module1_GenStructure {
// Page set-up kept for the rest of the run; empty until first confirmed.
extern QString printerSettings;
}
