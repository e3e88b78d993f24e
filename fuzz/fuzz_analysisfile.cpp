// libFuzzer target: the analysis-file reader and what it puts into the model.
#include "fuzz/fuzzcheck.h"

#include "files/analysisfile.h"
#include "model/numtext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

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
    AnalysisFile::Contents contents;
    if (!AnalysisFile::read(bytes, contents)) {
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
