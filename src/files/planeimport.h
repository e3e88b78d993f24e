// Planes imported from a strike/dip list: a text whose first line is a
// header and whose other lines begin with strike and dip (degrees, right-hand
// rule) separated by a TAB.
#pragma once

#include "model/corvale.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <vector>

namespace PlaneImport {

struct StrikeDip {
    double strike = 0;
    double dip = 0;
};

// Reads every plane of a whole file. Line 1 is dropped unread; every other
// line is split at its TABs as it stands (a TAB in front is an empty
// strike), and one with fewer than two fields is skipped. Fields 1 and 2,
// each without the blanks around it, are each read whole as a number in
// the given locale, else in the "." form; a line with a field that is
// empty, reads neither way, is not finite or is too large for its degrees
// to be known is skipped too. Each plane comes out with its dip in 0..90
// (sameOrientation).
std::vector<StrikeDip> read(const QByteArray& data, const QLocale& locale = QLocale());

// The message for a list, named fileName, from which no plane was read: the
// planes stay as they were.
QString noPlaneMessage(const QString& fileName);

// The same plane with its dip in 0..90, the form the plane table takes: a
// dip in range keeps its strike; otherwise the dip is brought into range
// and, where the plane then dips the other way, the strike turns by 180
// (into 0..360): 45/120 is 225/60, 10/-30 is 190/30, 30/-120 is 30/60.
StrikeDip sameOrientation(double strike, double dip);

// The angles of a plane's pole to north, east and down (alpha, beta,
// gamma, degrees) from its strike and dip.
void setPoleAngles(Corvale::aPlane& p);

// A plane record for an imported plane: strike, dip, its pole, not
// selected, and, when the principal axes are known (tensorCalculated), its
// pole's angles to σ1, σ2 and σ3 from the axes' angles to north, east and
// down. The stresses are left for the next resolution.
Corvale::aPlane planeFromStrikeDip(double strike, double dip);

// The model's analysis with the imported planes in place of its own, none
// selected, built beside the model, which stays as it was (a failure,
// memory run out, changes nothing): swapped with the model
// (Analysis::swapWithModel) it is the analysis after the import.
Corvale::Analysis prepare(const std::vector<StrikeDip>& planes);
// prepare, and the analysis put in place.
void apply(const std::vector<StrikeDip>& planes);

}  // namespace PlaneImport
