// The analysis file: a tab-separated text that holds the principal stresses
// with their axes, the pore pressure, the strengths and every plane with
// the stresses resolved on it.
//
//   line 1   14 stress titles
//   line 2   14 numbers in the order of the titles
//   line 3   empty
//   line 4   "Number of planes = ", TAB, the count
//   line 5   15 plane titles
//   then     one row of 15 numbers per plane, plane 1 first
//
// Fields are separated by single TABs; numbers are written locale-free with
// the shortest text that reads back to the same double, so a saved file
// reopens to exactly the values saved.
#pragma once

#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/principalaxes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace AnalysisFile {

// Lines 1 and 5: the titles joined by TABs.
QString stressHeader();
QString planeHeader();
// The text that begins line 4.
QString countTitle();

// The message for a file that is not an analysis file, or a damaged one.
QString wrongFormatMessage();

// The whole file for the model as it stands. The plane rows hold the
// stresses stored in the plane records (resolve them first) and the slip
// tendency of those stresses.
QByteArray write();
// The same bytes handed to sink piece by piece, in order (the rows are
// formatted over the cores); stops and returns false as soon as sink does.
bool write(const std::function<bool(QByteArrayView)>& sink);

// True when the first line of head (the start of a file; a UTF-8 byte-order
// mark may stand in front), trimmed, is the stress header: a file can be
// refused before the rest of it is read.
bool firstLineIsStressHeader(QByteArrayView head);

// What a file holds, read whole before the model is touched.
struct Contents {
    // Line 2: σ1 magnitude, trend, plunge, σ2 …, σ3 …, pore pressure,
    // cohesion, internal friction, residual cohesion, static friction.
    std::array<double, 14> stress{};
    // The plane rows read: strike, dip, traction magnitude, trend, plunge,
    // normal, pole trend, pole plunge, shear magnitude, trend, plunge, and
    // the angles to σ1, σ2, σ3 (the slip tendency is not kept).
    std::vector<std::array<double, 14>, Corvale::DefaultInitAllocator<std::array<double, 14>>> planes;
    // The count of line 4 (whole, not negative), which may be more than
    // the rows the file held.
    double announced = 0;
    // The file ended inside its last plane row, which was left out.
    bool lastRowCut = false;
    // The plane rows (the first after the plane-table header is 1) that
    // held fewer than the 14 fields read, in file order: left out, the
    // complete rows around them read.
    std::vector<std::int64_t> shortRows;
};

// Reads a whole file into contents. False when it does not have the
// format: line 1 (trimmed) is not the stress header, line 2 has fewer than
// 14 fields, the file ends before line 4, line 4 has no count field, or the
// count is negative. A plane row with fewer than 14 fields is left out and
// named (shortRows); the complete rows are read. Numbers are
// the leading number of each field (0 when there is none). Plane rows are
// read up to the count, an empty line or the end of the file, whichever
// comes first; lines may end in CR LF, and a UTF-8 byte-order mark may
// stand in front. A last row that ends the file with no line end and fewer
// than the 14 fields read was cut off: it is left out (lastRowCut).
// A file of at least 40 000 plane rows (TestKnobs::parallelRows) has them
// read over the cores (at most TestKnobs::parallelRowThreads of them when
// set), in chunks of at least half as many rows; a shorter one on one
// thread. Both ways give the same contents.
bool read(const QByteArray& data, Contents& contents);

// What a file holds as an analysis, built beside the model, which stays
// as it was (a failure, memory run out, changes nothing); swapped with the
// model (Analysis::swapWithModel) it is the opened analysis: the stresses,
// axes, pore pressure and strengths; the tensile strength −cohesion/2 when
// the cohesion is not negative, else the strength it had made negative
// (tension is negative); the frame of the principal axes (TransMatGeo, the
// axes' angles to north, east and down, tensorCalculated) as
// setPrincipalAxesFromTrendPlunge makes it. Without a frame nothing of an
// earlier frame is kept and tensorCalculated is false; axes that are no
// frame keep the trends and plunges read (Save writes them back), but
// nothing is computed from them. The plane records replace the old ones,
// none selected. A row with geography keeps it, frame or not (its pole's
// angles to north, east and down come from strike and dip); a row whose
// strike, dip and pole are all 0 has none and keeps its angles to the
// axes. Where the frame is not the axes as read (a set up to 3° off
// perpendicular settled, σ3 of a left-handed set reversed), angles that
// give a direction through the axes read are taken over into the frame
// (TensorMath::anglesIntoFrame), so the plane stays where the file put it
// and keeps its stresses; angles that give none through them stay as read.
// With a frame each plane gets what it lacks from what it has (geography
// from angles that are a direction, angles from a pole). frame receives
// what became of the file's axes: Refused asks for axesLeftOutMessage().
Corvale::Analysis prepare(const Contents& contents, Corvale::AxesFrame& frame);
// prepare, and the analysis put in place; what became of the axes.
Corvale::AxesFrame apply(const Contents& contents);

// The message for a file that held fewer plane rows than its count line
// announced, whose last row was cut off or that had short rows (each named
// by its row and line, up to five of them); empty for a complete file.
QString incompleteMessage(const Contents& contents);

// The message for a file whose axes are no frame: kept as read, but
// nothing is computed from them.
QString axesLeftOutMessage();

// The message for a file whose principal stresses break σ1 ≥ σ2 ≥ σ3 (σ2
// left out where it is the 0 of a two-dimensional analysis): it names the
// order that is wrong and says the values are kept as read; empty for
// stresses in order.
QString stressOrderMessage(const Contents& contents);

}  // namespace AnalysisFile
