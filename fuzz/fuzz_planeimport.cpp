// libFuzzer target: the plane-list reader in two locales and the planes it
// makes, with the principal axes known.
#include "fuzz/fuzzcheck.h"

#include "files/planeimport.h"
#include "model/principalaxes.h"

#include <QByteArray>
#include <QLocale>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Corvale;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        resetModel();
        sig[1].axisTrd = 10, sig[1].axisPlg = 10, sig[2].axisTrd = 100, sig[3].axisTrd = 190, sig[3].axisPlg = 80;
        setPrincipalAxesFromTrendPlunge();
        tensorCalculated = true;
        PlaneImport::apply(PlaneImport::read(bytes, locale));
        FuzzCheck::invariants();
    }
    return 0;
}
