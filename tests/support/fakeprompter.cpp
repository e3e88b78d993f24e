/*
 * Implements the scripted prompter. Each dialog appends its name to calls, records what it was
 * opened with, and takes the next answer from the front of its queue; an empty queue cancels.
 * message can be made to throw std::bad_alloc, while memoryRunOut only counts. installFakePrompter
 * puts a new instance into services().
 */
#include "support/fakeprompter.h"

#include "model/bigmemory.h"

#include <QPrinter>

#include <new>

namespace Corvale {

namespace {
// Returns nullopt on an empty queue, so callers fall back to cancel through value_or.
template <typename T>
std::optional<T> takeFront(QList<T>& queue)
{
    if (queue.isEmpty())
        return std::nullopt;
    return queue.takeFirst();
}
}  // namespace

void FakePrompter::message(const QString& text)
{
    // Recorded before the possible throw, so a failing message still reports whether the reserve
    // was held.
    reserveHeldWhileShown = memoryReserveHeld();
    if (messagesThatFail > 0) {
        --messagesThatFail;
        throw std::bad_alloc();
    }
    calls << QStringLiteral("message");
    messages << text;
}

void FakePrompter::memoryRunOut() noexcept
{
    reserveHeldWhileShown = memoryReserveHeld();
    ++memoryRunOutShown;
}

QString FakePrompter::openFile(const QString& filter)
{
    calls << QStringLiteral("open");
    filters << filter;
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString FakePrompter::saveFile(const QString& filter, const QString& defaultName)
{
    calls << QStringLiteral("save");
    filters << filter;
    defaultNames << defaultName;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

bool FakePrompter::pageSetup(QPrinter& printer)
{
    calls << QStringLiteral("pageSetup");
    // Recorded before any change, so the test sees the layout the dialog opened on.
    pageSetupOpenedOn << printer.pageLayout();
    const bool ok = takeFront(pageSetupAnswers).value_or(false);
    if (ok && pageSetupResult)
        printer.setPageLayout(*pageSetupResult);
    return ok;
}

bool FakePrompter::print(QPrinter& printer)
{
    calls << QStringLiteral("print");
    printOpenedOn << printer.pageLayout();
    const bool ok = takeFront(printAnswers).value_or(false);
    if (ok && !printToPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
    }
    return ok;
}

bool FakePrompter::chooseColor(QColor& color, const QString& title)
{
    calls << QStringLiteral("color");
    colorOpenedOn << color;
    colorTitles << title;
    // A missing answer becomes an invalid colour, which cancels and leaves `color` as it was.
    const QColor answer = takeFront(colorAnswers).value_or(QColor());
    if (!answer.isValid())
        return false;
    color = answer;
    return true;
}

FakePrompter& installFakePrompter()
{
    auto fake = std::make_shared<FakePrompter>();
    // The object is kept alive by services().prompter once `fake` goes out of scope.
    FakePrompter& ref = *fake;
    services().prompter = fake;
    return ref;
}

}  // namespace Corvale
