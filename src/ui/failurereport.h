// A step the user started that throws (work over the cores that ran out of
// memory, a thread the system refused) is never let through Qt: it is
// caught where the step begins, the user is told, and the program goes on.
//
// The report itself throws nothing. It must show when memory has run out:
// while it shows, the reserve taken at start-up (keepMemoryReserve) is
// given back, and where the message box cannot be made all the same, the
// prompter's memoryRunOut shows the one it made ready at start-up.
#pragma once

#include <QString>

class QWidget;

#include <exception>
#include <utility>

namespace Corvale {

// The failure in words: "there is not enough memory" for std::bad_alloc.
QString failureText(std::exception_ptr failure);

// "The command could not be finished: there is not enough memory."
QString memoryRunOutMessage();

// Makes ready at start-up what a report of memory run out needs: the
// memory reserve, the prompter's message box (prepareMemoryMessage) and
// what posts a paint's report without allocating.
void prepareFailureReports();

// Tells the user through the prompter that a command stopped:
// "The command could not be finished: there is not enough memory."
void reportFailedCommand(std::exception_ptr failure) noexcept;

// The canvas plain white, after a paint that failed; throws nothing.
void paintWhite(QWidget& canvas) noexcept;

// Runs a command the user gave (a menu item, a button, a field left); what
// it throws is reported and the program goes on. False when it threw.
template <typename Command>
bool runReporting(Command&& command)
{
    try {
        command();
        return true;
    } catch (...) {
        reportFailedCommand(std::current_exception());
        return false;
    }
}

// The same command as a slot: reporting([this] { Button_Action(); }).
template <typename Command>
auto reporting(Command command)
{
    return [command](auto&&...) { runReporting(command); };
}

// The paints of one canvas. A paint that throws is reported after it (no
// message box may open inside a paint), and only once until a paint of the
// canvas succeeds again: a canvas that cannot be drawn brings up no message
// at each repaint.
class PaintFailures {
public:
    // `picture` names what the canvas draws ("The Mohr diagram").
    explicit PaintFailures(QString picture) : picture_(std::move(picture)) {}

    // Runs paint(); false when it threw (the failure is reported).
    template <typename Paint>
    bool run(Paint&& paint)
    {
        try {
            paint();
            shown_ = false;
            return true;
        } catch (...) {
            report(std::current_exception());
            return false;
        }
    }

private:
    void report(std::exception_ptr failure) noexcept;

    QString picture_;
    bool shown_ = false;
};

}  // namespace Corvale
