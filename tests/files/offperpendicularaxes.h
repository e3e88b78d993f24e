// Analysis files whose axes are not quite perpendicular, with planes whose
// pole angles were measured to those axes as written, and the stresses the
// planes take on the frame Open makes of them (σ1 kept, σ2 turned until
// perpendicular to it, σ3 = σ1 × σ2).
//
// The numbers were worked out apart from the program (plain double
// arithmetic in Python): each pole's angles as arc cosines of its dot
// products with the axes as written; the stresses from the pole's cosines
// n to the frame, σn = Σ σk nk² and τ = √(Σ (σk nk)² − σn²).
#pragma once

#include "files/analysisfile.h"

#include <QByteArray>
#include <QVector>

namespace OffPerpendicularAxes {

struct Case {
    const char* name;
    const char* axes;   // line 2: σ1 50, σ2 30, σ3 20 and their axes
    const char* plane1; // strike 40, dip 60 (pole 310/30), with geography
    const char* plane2; // strike 120, dip 35 (pole 030/55): angles only
    double normal1, shear1, traction1;
};

// Plane 2's pole lies at 45° to σ1 and to σ3 in their plane: σn =
// (50 + 20) / 2 = 35 and τ = (50 − 20) / 2 = 15, the top of the σ1–σ3 circle.
inline const Case kCases[] = {
    {"σ2 1° off perpendicular", "50\t30\t10\t30\t119.0152\t0.1736\t20\t210\t80",
     "40\t60\t0\t0\t0\t0\t310\t30\t0\t0\t0\t76.412906919279536\t148.06395100840876\t62.206258384920169\t0",
     "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t45.000000000000007\t89.292949807518937\t45.000000000000007\t0",
     28.9295191520911, 6.53239715126311, 29.6578706402371},
    {"σ2 2.9° off perpendicular", "50\t30\t10\t30\t117.1439840112\t0.5033712037\t20\t210\t80",
     "40\t60\t0\t0\t0\t0\t310\t30\t0\t0\t0\t76.412906919279536\t147.12859638313248\t62.206258384920169\t0",
     "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t45.000000000000007\t87.9498283073777\t45.000000000000007\t0",
     28.9295139933721, 6.53240025445267, 29.6578662917123},
    // σ3 written as the upward end of the line, so σ1, σ2, σ3 are a
    // left-handed set: the frame's σ3 is the other end.
    {"left-handed, σ2 1° off", "50\t30\t10\t30\t119.0152\t0.1736\t20\t30\t-80",
     "40\t60\t0\t0\t0\t0\t310\t30\t0\t0\t0\t76.412906919279536\t148.06395100840876\t117.79374161507985\t0",
     "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t45.000000000000007\t89.292949807518937\t135\t0",
     28.9295191520911, 6.53239715126311, 29.6578706402371},
};

// Plane 3 gives no direction through any axes: angles 0/90/0, no geography.
inline QByteArray fileText(const Case& c)
{
    return AnalysisFile::stressHeader().toLatin1() + '\n' + c.axes +
           "\t0\t0\t0\t0\t0\n\nNumber of planes = \t3\n" + AnalysisFile::planeHeader().toLatin1() + '\n' + c.plane1 +
           '\n' + c.plane2 + "\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t90\t0\t0\n";
}

}  // namespace OffPerpendicularAxes
