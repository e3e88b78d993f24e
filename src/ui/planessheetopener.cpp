/*
 * Keeps one routine in a function-local static; openPlanesSheet runs it and returns false while
 * none is installed.
 */
#include "ui/planessheetopener.h"

#include <utility>

namespace Corvale {

namespace {
std::function<void()>& opener()
{
    static std::function<void()> f;
    return f;
}
}  // namespace

void setPlanesSheetOpener(std::function<void()> f) { opener() = std::move(f); }

bool openPlanesSheet()
{
    if (!opener())
        return false;
    opener()();
    return true;
}

}  // namespace Corvale
