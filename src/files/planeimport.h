// Planes imported from a strike/dip list: a text whose first line is a
// header and whose other lines begin with strike and dip (degrees, right-hand
// rule) separated by a TAB.
#pragma once

#include "model/corvale.h"

#include <QByteArray>
#include <QLocale>

#include <vector>

namespace PlaneImport {

struct StrikeDip {
    double strike = 0;
    double dip = 0;
};

// Reads every plane of a whole file. Line 1 is dropped unread; every other
// line is trimmed, and one that is then empty or has fewer than two
// TAB-separated fields is skipped; fields 1 and 2 are read as numbers in the
// given locale (0 when a field does not begin with one).
std::vector<StrikeDip> read(const QByteArray& data, const QLocale& locale = QLocale());

// The angles of a plane's pole to north, east and down (alpha, beta,
// gamma, degrees) from its strike and dip.
void setPoleAngles(Corvale::aPlane& p);

// A plane record for an imported plane: strike, dip, its pole, not
// selected, and, when the principal axes are known (tensorCalculated), its
// pole's angles to σ1, σ2 and σ3 from the axes' angles to north, east and
// down. The stresses are left for the next resolution.
Corvale::aPlane planeFromStrikeDip(double strike, double dip);

// Replaces the plane records by the imported planes; selectedPlanes is
// emptied.
void apply(const std::vector<StrikeDip>& planes);

}  // namespace PlaneImport
