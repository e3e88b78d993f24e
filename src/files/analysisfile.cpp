#include "files/analysisfile.h"

#include "files/planeimport.h"
#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "model/principalaxes.h"
#include "model/testknobs.h"
#include "mohr/stressorder.h"
#include "tensor/tensormath.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>

namespace AnalysisFile {

namespace {

const char* const kStressTitles[14] = {
    "S1 magn",  "S1 Trend", "S1 Plunge", "S2 magn",  "S2 Trend",           "S2 Plunge",       "S3 magn",
    "S3 Trend", "S3 Plunge", "P(fluid)", "Cohesion", "Int. Friction coeff", "Resid. Cohesion", "Static Friction Coeff.",
};

const char* const kPlaneTitles[15] = {
    "Strike",      "Dip",          "Traction Magn", "Traction Trend", "Traction Plunge",
    "Normal Magn", "Normal Trend", "Normal Plunge", "Shear Magn",     "Shear Trend",
    "Shear Plunge", "Pole/\\S1",   "Pole/\\S2",     "Pole/\\S3",      "Slip Tendency",
};

QString joinTitles(const char* const* titles, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i) parts << QString::fromLatin1(titles[i]);
    return parts.join(QLatin1Char('\t'));
}

void appendNumber(QByteArray& out, double x) { out += NumText::plain(x).toLatin1(); }

// One line of the file, without its line end (and without a CR before it).
struct Lines {
    const QByteArray& data;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= data.size(); }
    QByteArrayView next()
    {
        const qsizetype start = pos;
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        pos = end + 1;
        qsizetype len = end - start;
        if (len > 0 && data[start + len - 1] == '\r') --len;
        return QByteArrayView(data.constData() + start, len);
    }
};

// Reads the leading numbers of the first `count` TAB-separated fields of a
// line into out; false when the line has fewer fields.
bool readFields(QByteArrayView line, double* out, int count)
{
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        if (start > line.size()) return false;
        qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) tab = line.size();
        out[i] = NumText::leading(line.sliced(start, tab - start));
        start = tab + 1;
    }
    return true;
}

// Rows from which a file's plane rows are read over the cores.
constexpr std::int64_t kParallelRows = 40000;
std::int64_t parallelRowThreshold()
{
    const std::int64_t rows = Corvale::testKnobs().parallelRows;
    return rows < 0 ? kParallelRows : std::max<std::int64_t>(2, rows);
}

// A plane row with no field at all: nothing but blanks, and no TAB (a row of
// TABs holds empty fields, a plane of zeros).
bool noField(QByteArrayView line) { return !line.contains('\t') && line.trimmed().isEmpty(); }

}  // namespace

QString stressHeader() { return joinTitles(kStressTitles, 14); }
QString planeHeader() { return joinTitles(kPlaneTitles, 15); }
QString countTitle() { return QStringLiteral("Number of planes = "); }

QString wrongFormatMessage() { return QStringLiteral("File does not appear to be in the correct format!"); }

namespace {

constexpr int kRowFields = 15;
// The fields Open reads from a row: all but the slip tendency.
constexpr int kReadFields = 14;
// A row's longest text: 15 numbers of at most 24 characters, their TABs
// and the line end.
constexpr std::size_t kMaxRowBytes = kRowFields * 25 + 1;

char* appendRow(char* out, const Corvale::aPlane& p)
{
    const bool stresses = Corvale::hasStresses(p);
    double row[kRowFields] = {
        p.strike, p.dip,      p.traction, p.tractionTrd, p.tractionPlg, p.normal,    p.poleTrd,
        p.polePlg, p.shear,   p.shearTrd, p.shearPlg,    p.sig1Angle,   p.sig2Angle, p.sig3Angle,
        stresses ? Module1_GenStructure::slipTendency(p) : 0.0,
    };
    // What the resolution gave no value (a plane without stresses, a
    // traction or shear without direction) is written 0.
    for (const int c : {2, 3, 4, 5, 8, 9, 10})
        if (std::isnan(row[c])) row[c] = 0;
    // Without friction (or with the normal stress at the pore pressure) the
    // slip tendency is a division by zero: written INF whether rounding
    // left a trace of shear (x/0) or none (0/0), so the same plane is
    // written the same way in every save.
    if (std::isnan(row[kRowFields - 1])) row[kRowFields - 1] = std::numeric_limits<double>::infinity();
    for (int c = 0; c < kRowFields; ++c) {
        if (c) *out++ = '\t';
        out = NumText::plainTo(out, row[c]);
    }
    *out++ = '\n';
    return out;
}

}  // namespace

bool write(const std::function<bool(QByteArrayView)>& sink)
{
    using namespace Corvale;
    QByteArray head;
    head += stressHeader().toLatin1();
    head += '\n';
    const double values[14] = {
        sig[1].magnitude, sig[1].axisTrd, sig[1].axisPlg, sig[2].magnitude, sig[2].axisTrd,
        sig[2].axisPlg,   sig[3].magnitude, sig[3].axisTrd, sig[3].axisPlg, fluidPress.magnitude,
        cohesion,         intFriction,      residCohesion,  slideFriction,
    };
    for (int i = 0; i < 14; ++i) {
        if (i) head += '\t';
        appendNumber(head, values[i]);
    }
    head += "\n\n";
    const std::int64_t n = static_cast<std::int64_t>(plane.size()) - 1;
    head += countTitle().toLatin1();
    head += '\t';
    head += QByteArray::number(static_cast<qlonglong>(n));
    head += '\n';
    head += planeHeader().toLatin1();
    head += '\n';
    if (!sink(head)) return false;

    // The rows are formatted over the cores a batch at a time, each core
    // its own run of rows into its own buffer, and handed on in file order;
    // while one batch is handed on, the next is being formatted.
    constexpr std::int64_t kRowsPerRun = 8192;
    const std::int64_t cores = Corvale::coreCount();
    const std::int64_t runs = (n + kRowsPerRun - 1) / kRowsPerRun;
    const std::int64_t runsPerBatch = std::min<std::int64_t>(cores, std::max<std::int64_t>(runs, 1));
    struct Batch {
        std::vector<std::unique_ptr<char[]>> buffers;
        std::vector<std::size_t> used;
        std::int64_t runs = 0;
    };
    Batch batches[2];
    for (Batch& b : batches) {
        b.buffers.resize(static_cast<std::size_t>(runsPerBatch));
        b.used.resize(static_cast<std::size_t>(runsPerBatch));
    }
    auto formatRun = [&](Batch& b, std::int64_t firstRun, std::int64_t k) {
        const auto slot = static_cast<std::size_t>(k);
        const std::int64_t first = 1 + (firstRun + k) * kRowsPerRun;
        const std::int64_t last = std::min(n, first + kRowsPerRun - 1);
        if (!b.buffers[slot]) b.buffers[slot].reset(new char[static_cast<std::size_t>(kRowsPerRun) * kMaxRowBytes]);
        char* const begin = b.buffers[slot].get();
        char* out = begin;
        for (std::int64_t i = first; i <= last; ++i) out = appendRow(out, plane[static_cast<std::size_t>(i)]);
        b.used[slot] = static_cast<std::size_t>(out - begin);
    };
    // The first batch alone; then member 0 of a team hands on each batch
    // while the other members format the next one, a run each.
    bool ok = true;
    if (runs > 0) {
        batches[0].runs = std::min(runsPerBatch, runs);
        runTogether(static_cast<int>(batches[0].runs), [&](int k) { formatRun(batches[0], 0, k); });
    }
    for (std::int64_t firstRun = 0, which = 0; firstRun < runs; firstRun += runsPerBatch, which ^= 1) {
        Batch& now = batches[which];
        Batch& next = batches[which ^ 1];
        const std::int64_t nextRun = firstRun + runsPerBatch;
        next.runs = std::max<std::int64_t>(0, std::min(runsPerBatch, runs - nextRun));
        runTogether(static_cast<int>(1 + next.runs), [&](int k) {
            if (k > 0) {
                formatRun(next, nextRun, k - 1);
                return;
            }
            for (std::int64_t r = 0; ok && r < now.runs; ++r) {
                const auto slot = static_cast<std::size_t>(r);
                ok = sink(QByteArrayView(now.buffers[slot].get(), static_cast<qsizetype>(now.used[slot])));
            }
        });
        if (!ok) break;
    }
    return ok;
}

QByteArray write()
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(Corvale::plane.size()) * 300 + 600);
    write([&out](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    });
    return out;
}

bool firstLineIsStressHeader(QByteArrayView head)
{
    // A text editor may have put a UTF-8 byte-order mark in front.
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    const qsizetype end = head.indexOf('\n');
    const QByteArrayView line = end < 0 ? head : head.first(end);
    return QString::fromLatin1(line).trimmed() == stressHeader();
}

namespace {

// "5", "5 and 7", "5, 7 and 9": the list as the message's English has it,
// whatever the user's locale (the C locale leaves out the "and", German
// would put in "und").
QString listed(const std::vector<std::int64_t>& numbers, std::int64_t offset)
{
    QStringList texts;
    for (const std::int64_t n : numbers) texts << QString::number(static_cast<qlonglong>(n + offset));
    return QLocale(QLocale::English, QLocale::UnitedKingdom).createSeparatedList(texts);
}

// Plane rows are named one by one up to this many.
constexpr std::size_t kShortRowsNamed = 5;

}  // namespace

QString incompleteMessage(const Contents& c)
{
    const auto held = static_cast<double>(c.planes.size());
    const auto shortRows = static_cast<double>(c.shortRows.size());
    // Rows missing at the end: the file stopped before its count.
    const bool endsEarly = c.lastRowCut || held + shortRows < c.announced;
    if (!endsEarly && c.shortRows.empty()) return QString();
    const QString announced = c.announced < 1e15 ? QString::number(c.announced, 'f', 0)
                                                 : NumText::display(c.announced);
    const QString rows = QString::number(static_cast<qulonglong>(c.planes.size()));
    QStringList leftOut;
    // Plane row r is line 5 + r of the file.
    constexpr std::int64_t kLineOfRow0 = 5;
    const std::size_t nShort = c.shortRows.size();
    if (nShort == 1) {
        leftOut << QStringLiteral("plane row %1, line %2 of the file, holds fewer than the %3 numbers of a plane "
                                  "and was left out")
                       .arg(listed(c.shortRows, 0), listed(c.shortRows, kLineOfRow0))
                       .arg(kReadFields);
    } else if (nShort > 1 && nShort <= kShortRowsNamed) {
        leftOut << QStringLiteral("plane rows %1, lines %2 of the file, hold fewer than the %3 numbers of a plane "
                                  "and were left out")
                       .arg(listed(c.shortRows, 0), listed(c.shortRows, kLineOfRow0))
                       .arg(kReadFields);
    } else if (nShort > kShortRowsNamed) {
        leftOut << QStringLiteral("%1 plane rows hold fewer than the %2 numbers of a plane and were left out, the "
                                  "first of them row %3, line %4 of the file")
                       .arg(static_cast<qulonglong>(nShort))
                       .arg(kReadFields)
                       .arg(static_cast<qlonglong>(c.shortRows[0]))
                       .arg(static_cast<qlonglong>(c.shortRows[0] + kLineOfRow0));
    }
    if (c.lastRowCut) leftOut << QStringLiteral("its last row was cut off and was left out");
    const QString why = endsEarly ? QStringLiteral("The file may have been cut short or may still be being written")
                                  : QStringLiteral("The file may have been damaged or edited by hand");
    return QStringLiteral(
               "The file announced %1 planes but held %2 complete plane rows%3. The %2 planes it holds were "
               "opened. %4: save under another name if you want to keep it as it is.")
        .arg(announced, rows,
             leftOut.isEmpty() ? QString() : QStringLiteral(" (") + leftOut.join(QStringLiteral("; ")) + QLatin1Char(')'),
             why);
}

namespace {

// Lines 1 to 4: the header, the stresses and the count. False when they do
// not have the format; lines is left at the plane-table header.
bool readHead(const QByteArray& data, Lines& lines, Contents& c)
{
    if (!firstLineIsStressHeader(data)) return false;
    if (data.startsWith("\xEF\xBB\xBF")) lines.pos = 3;
    lines.next();

    if (lines.atEnd() || !readFields(lines.next(), c.stress.data(), 14)) return false;
    if (lines.atEnd()) return false;
    lines.next();  // line 3, whatever it holds
    if (lines.atEnd()) return false;
    double count = 0;
    const QByteArrayView line4 = lines.next();
    const qsizetype tab = line4.indexOf('\t');
    if (tab < 0) return false;
    if (!readFields(line4.sliced(tab + 1), &count, 1)) return false;
    count = std::trunc(count);
    if (count < 0) return false;
    c.announced = count;
    return true;
}

// Each line of [from, to) in turn, without its line end and the CR before
// it; stops when f returns false.
template <typename F>
void eachLine(const char* from, const char* to, F&& f)
{
    while (from < to) {
        const auto* nl = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
        const char* lineEnd = nl ? nl : to;
        qsizetype len = lineEnd - from;
        if (len > 0 && from[len - 1] == '\r') --len;
        if (!f(QByteArrayView(from, len))) return;
        from = nl ? nl + 1 : to;
    }
}

// The plane rows: the lines after the plane-table header, up to the count
// (only an upper bound) or to the first line without any field. The table
// is cut into pieces at line ends, read over the cores in two passes: each
// piece first counts its lines and finds its first line without a field;
// once those give how many rows there are, each piece reads its own rows
// into their places. No list of lines is kept.
class PlaneTable {
public:
    PlaneTable(const QByteArray& data, qsizetype from, Contents& c)
        : data_(data), body_(data.constData() + std::min(from, data.size())),
          end_(data.constData() + data.size()), c_(c)
    {
    }

    void read()
    {
        cut();
        countLines();
        const std::int64_t rows = rowsToRead();
        readRows(rows);
        leaveOutShortRows();
    }

private:
    struct Piece {
        const char* begin;
        const char* end;
        std::int64_t lines = 0;     // lines that start in the piece
        std::int64_t noField = -1;  // the first line without a field, from the piece's first
        std::int64_t firstRow = 0;  // the row of the piece's first line
    };

    // The pieces: one for a short table, else as many as the cores (or
    // TestKnobs::parallelRowThreads), each of at least half the threshold
    // of rows, each ending at a line end.
    void cut()
    {
        const std::int64_t bodyBytes = end_ - body_, threshold = parallelRowThreshold();
        // A row takes at least 28 bytes (14 fields and their separators).
        constexpr std::int64_t kMinRowBytes = 28;
        const std::int64_t rowsAtMost = bodyBytes / kMinRowBytes + 1;
        const int mostThreads = Corvale::testKnobs().parallelRowThreads;
        const std::int64_t wanted = rowsAtMost < threshold ? 1
                                    : mostThreads > 0      ? mostThreads
                                                           : static_cast<std::int64_t>(Corvale::coreCount());
        const std::int64_t pieceCount = std::max<std::int64_t>(
            1, std::min<std::int64_t>({wanted, 64, rowsAtMost / std::max<std::int64_t>(1, threshold / 2)}));
        const char* at = body_;
        for (std::int64_t k = 1; k <= pieceCount && at < end_; ++k) {
            const char* cut = k == pieceCount ? end_ : body_ + bodyBytes * k / pieceCount;
            if (cut <= at) continue;
            if (cut < end_) {
                // Up to and with the line end at or after the nominal cut.
                const auto* nl =
                    static_cast<const char*>(std::memchr(cut - 1, '\n', static_cast<std::size_t>(end_ - (cut - 1))));
                cut = nl ? nl + 1 : end_;
            }
            pieces_.push_back({at, cut});
            at = cut;
        }
    }

    template <typename Work>
    void forEachPiece(Work&& work)
    {
        Corvale::parallelChunks(static_cast<std::int64_t>(pieces_.size()), 1, static_cast<int>(pieces_.size()),
                                [&](std::int64_t first, std::int64_t last) {
                                    for (std::int64_t k = first; k <= last; ++k)
                                        work(pieces_[static_cast<std::size_t>(k - 1)]);
                                });
    }

    // The first pass: each piece's lines and its first line without a field.
    void countLines()
    {
        forEachPiece([](Piece& piece) {
            eachLine(piece.begin, piece.end, [&](QByteArrayView line) {
                if (piece.noField < 0 && noField(line)) piece.noField = piece.lines;
                ++piece.lines;
                return true;
            });
        });
    }

    // The rows read: the lines before the first one without a field, at
    // most the count, less a last row that was cut off.
    std::int64_t rowsToRead()
    {
        std::int64_t lineCount = 0, stop = -1;
        for (Piece& piece : pieces_) {
            piece.firstRow = lineCount;
            if (stop < 0 && piece.noField >= 0) stop = lineCount + piece.noField;
            lineCount += piece.lines;
        }
        if (stop < 0) stop = lineCount;
        std::int64_t rows = static_cast<double>(stop) > c_.announced ? static_cast<std::int64_t>(c_.announced) : stop;
        // A last row that ends the file without a line end and without the
        // fields read from every row was cut off (a file still being
        // written, a disk that was full): its numbers may be cut too, so it
        // is left out. One that holds them is read as every other row is.
        if (rows > 0 && rows == lineCount && !data_.endsWith('\n')) {
            const char* lineStart = end_;
            while (lineStart > body_ && lineStart[-1] != '\n') --lineStart;
            QByteArrayView last(lineStart, end_ - lineStart);
            if (last.endsWith('\r')) last.chop(1);
            if (last.data() + last.size() == end_ && last.count('\t') < kReadFields - 1) {
                --rows;
                c_.lastRowCut = true;
            }
        }
        return rows;
    }

    // The second pass: each row to its own place; a row with fewer fields
    // than are read is noted by its piece.
    void readRows(std::int64_t rows)
    {
        Corvale::reserveLarge(c_.planes, static_cast<std::size_t>(rows));
        c_.planes.resize(static_cast<std::size_t>(rows));
        std::vector<std::vector<std::int64_t>> shortInPiece(pieces_.size());
        forEachPiece([&](Piece& piece) {
            std::int64_t row = piece.firstRow;
            auto& shortRows = shortInPiece[static_cast<std::size_t>(&piece - pieces_.data())];
            eachLine(piece.begin, piece.end, [&](QByteArrayView line) {
                if (row >= rows) return false;
                if (!readFields(line, c_.planes[static_cast<std::size_t>(row)].data(), kReadFields))
                    shortRows.push_back(row + 1);
                ++row;
                return true;
            });
        });
        for (const auto& rowsOfPiece : shortInPiece)
            c_.shortRows.insert(c_.shortRows.end(), rowsOfPiece.begin(), rowsOfPiece.end());
    }

    // The complete rows close up in file order.
    void leaveOutShortRows()
    {
        if (c_.shortRows.empty()) return;
        std::size_t to = 0, next = 0;
        for (std::size_t from = 0; from < c_.planes.size(); ++from) {
            if (next < c_.shortRows.size() && static_cast<std::int64_t>(from) + 1 == c_.shortRows[next]) {
                ++next;
                continue;
            }
            if (to != from) c_.planes[to] = c_.planes[from];
            ++to;
        }
        c_.planes.resize(to);
    }

    const QByteArray& data_;
    const char* const body_;
    const char* const end_;
    Contents& c_;
    std::vector<Piece> pieces_;
};

}  // namespace

bool read(const QByteArray& data, Contents& contents)
{
    Contents c;
    Lines lines{data};
    if (!readHead(data, lines, c)) return false;
    if (c.announced >= 1 && !lines.atEnd()) {
        lines.next();  // the plane-table header
        PlaneTable(data, lines.pos, c).read();
    }
    contents = std::move(c);
    return true;
}

namespace {

// Plane p as a file row gives it; without a frame the plane has no geography.
// Its angles were measured to the axes read: where the frame is not those
// lines (settled or σ3 reversed) they are taken over into the frame, so the
// plane stays where the file put it.
void applyPlaneRow(const std::array<double, 14>& r, Corvale::aPlane& p, Corvale::AxesFrame frame,
                   const Corvale::ReadAxes& read)
{
    using namespace Corvale;
    p.strike = r[0];
    p.dip = r[1];
    p.traction = r[2];
    p.tractionTrd = r[3];
    p.tractionPlg = r[4];
    p.normal = r[5];
    p.poleTrd = r[6];
    p.polePlg = r[7];
    p.shear = r[8];
    p.shearTrd = r[9];
    p.shearPlg = r[10];
    p.sig1Angle = r[11];
    p.sig2Angle = r[12];
    p.sig3Angle = r[13];
    p.selected = false;
    TensorMath::anglesIntoFrame(read, p);
    // A plane saved with geography keeps it, frame or not; a row whose
    // strike, dip and pole are all 0 (no real plane gives that: strike 0
    // and dip 0 have their pole at 270/90) was saved without geography
    // and keeps its angles to the axes.
    const bool noGeography = p.strike == 0 && p.dip == 0 && p.poleTrd == 0 && p.polePlg == 0;
    if (noGeography)
        p.alpha = p.beta = p.gamma = 0;
    else
        PlaneImport::setPoleAngles(p);
    // With a frame, each gets what it lacks from what it has.
    if (frame == AxesFrame::Set) TensorMath::completeFromFrame(p);
}
}  // namespace

Corvale::Analysis prepare(const Contents& c, Corvale::AxesFrame& frame)
{
    using namespace Corvale;
    // The values are worked out in the model's own variables, where the
    // frame's routines read and write them, and the model's are put back
    // however this ends: the model is never changed.
    const Analysis before = Analysis::valuesOfModel();
    struct PutBack {
        const Analysis& values;
        ~PutBack() { values.putValuesInModel(); }
    } putBack{before};

    const auto& v = c.stress;
    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        s.magnitude = v[static_cast<std::size_t>(3 * (k - 1))];
        s.axisTrd = v[static_cast<std::size_t>(3 * (k - 1) + 1)];
        s.axisPlg = v[static_cast<std::size_t>(3 * (k - 1) + 2)];
    }
    fluidPress.magnitude = v[9];
    cohesion = v[10];
    intFriction = v[11];
    residCohesion = v[12];
    slideFriction = v[13];
    // Derived from the cohesion; a negative cohesion leaves the strength as
    // it was, but tension is negative whichever way it came, as typing has it.
    Tensile = cohesion >= 0 ? -0.5 * cohesion : -std::fabs(Tensile);
    // Nothing of an earlier frame survives: the file's axes make the frame
    // or there is none. Axes that are no frame keep their trends and
    // plunges as read, so that Save writes them back.
    ReadAxes read;
    frame = setPrincipalAxesFromTrendPlunge(&read);
    if (frame == AxesFrame::Set)
        tensorCalculated = true;
    else
        clearPrincipalAxes(frame == AxesFrame::Refused);

    Analysis next = Analysis::valuesOfModel();
    // Room for planes added later.
    const std::size_t n = c.planes.size();
    std::vector<aPlane> planes;
    reserveLarge(planes, planeRoom(n + 1));
    planes.resize(n + 1);
    // Each plane is made afresh from its own row alone, with the frame
    // just made: large files over the cores.
    parallelChunks(static_cast<std::int64_t>(n), 20000, 0, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i)
            applyPlaneRow(c.planes[static_cast<std::size_t>(i - 1)], planes[static_cast<std::size_t>(i)], frame, read);
    });
    next.planes = std::move(planes);
    return next;
}

Corvale::AxesFrame apply(const Contents& c)
{
    Corvale::AxesFrame frame = Corvale::AxesFrame::None;
    Corvale::Analysis next = prepare(c, frame);
    next.swapWithModel();
    return frame;
}

QString stressOrderMessage(const Contents& c)
{
    const double s1 = c.stress[0], s2 = c.stress[3], s3 = c.stress[6];
    const QString problem = Corvale::principalOrderProblem(s1, s2, s3, !Corvale::sigma2LeftOut(s1, s2, s3));
    if (problem.isEmpty()) return QString();
    return QStringLiteral(
               "The principal stresses in this file are out of order: %1 They are kept as the file gives them, so "
               "nothing is lost, but Failure by and the reactivation angles calculate nothing from them until "
               "σ1 ≥ σ2 ≥ σ3: correct them in the σ fields.")
        .arg(problem);
}

QString axesLeftOutMessage()
{
    return QStringLiteral(
        "The principal axes in this file are not perpendicular to each other, so the analysis opens without "
        "them: their trends and plunges are kept and saved as they are, but nothing is computed from them. "
        "Enter the tensor or the principal stresses with their orientations in the Stress Tensor window.");
}

}  // namespace AnalysisFile
