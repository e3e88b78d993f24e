// libFuzzer target: the analysis-file reader and what it puts into the model.
// Each input is read twice, on one thread and in chunks on two threads (the
// chunked reading lowered to files of two rows), and both must give the
// same.
#include "fuzz/fuzzcheck.h"

#include "files/analysisfile.h"
#include "model/numtext.h"
#include "model/testknobs.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Bit for bit, so a NaN equals the same NaN.
bool sameContents(const AnalysisFile::Contents& a, const AnalysisFile::Contents& b)
{
    if (std::memcmp(a.stress.data(), b.stress.data(), sizeof a.stress) != 0) return false;
    if (a.planes.size() != b.planes.size() || a.shortRows != b.shortRows || a.lastRowCut != b.lastRowCut) return false;
    return a.planes.empty() || std::memcmp(a.planes.data(), b.planes.data(), a.planes.size() * sizeof a.planes[0]) == 0;
}

// Reads with the chunked reading from `rows` rows on, over at most
// `threads` threads, then sets it back.
bool readWithThreshold(const QByteArray& bytes, AnalysisFile::Contents& contents, std::int64_t rows, int threads)
{
    Corvale::TestKnobs& knobs = Corvale::testKnobs();
    const Corvale::TestKnobs before = knobs;
    knobs.parallelRows = rows;
    knobs.parallelRowThreads = threads;
    const bool ok = AnalysisFile::read(bytes, contents);
    knobs = before;
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The byte reader of numbers agrees with the text one.
    const QByteArray head = bytes.left(64);
    const double a = NumText::leading(QByteArrayView(head));
    const double b = NumText::leading(QString::fromLatin1(head));
    if (!(a == b || (std::isnan(a) && std::isnan(b)))) FuzzCheck::fail("leading number differs");

    Corvale::resetModel();
    Corvale::setPlaneCount(2);
    const QList<double> before = ModelSnapshot::numbers();
    // On one thread whatever the size, then in two chunks on two threads
    // from two rows on (each thread started under the sanitizers costs more
    // than the reading; the tests split small tables finer).
    AnalysisFile::Contents contents, chunked;
    const bool ok = readWithThreshold(bytes, contents, std::int64_t(1) << 62, 1);
    const bool chunkedOk = readWithThreshold(bytes, chunked, 2, 2);
    if (ok != chunkedOk) FuzzCheck::fail("the chunked reading accepts differently");
    if (ok && !sameContents(contents, chunked)) FuzzCheck::fail("the chunked reading reads different numbers");
    if (!ok) {
        if (!ModelSnapshot::same(ModelSnapshot::numbers(), before)) FuzzCheck::fail("a refused file changed the model");
        return 0;
    }
    AnalysisFile::apply(contents);
    FuzzCheck::invariants();
    // What was read writes and reads back to the same planes.
    AnalysisFile::Contents again;
    if (!AnalysisFile::read(AnalysisFile::write(), again)) FuzzCheck::fail("a written file is refused");
    if (again.planes.size() != contents.planes.size()) FuzzCheck::fail("plane count changed on a second round");
    return 0;
}
