// Runs a handler when the user leaves a text field for another control,
// presses Return in it, or gives a command while an edit is still in it.
#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QEvent;

namespace Corvale {

// Watches fields of one window for the loss of the keyboard focus to
// another control of the program. Deactivating the window, opening a
// pop-up or reaching the menus with the keyboard (Alt, Alt+F) is no loss of
// focus to the user: the field gets it back, and no handler runs.
//
// A handler runs from the event loop right after the focus change, never
// re-entered while it runs, so it may show a message and give the focus
// back. A handler that gives the focus back to its field takes it from the
// control the user went to; that control has not been left by the user, so
// focus changes made while a handler runs run no handler (no second
// message, no focus going back and forth between two refused fields).
//
// Return in a watched field runs its handler at once, as leaving the field
// does. An edit still in a field (typed since its handler last ran, or a
// loss of focus whose handler has not run yet) runs its handler when
// applyPendingEdits() is called: before a command reads or writes what the
// field feeds.
class FocusLossWatcher : public QObject {
    Q_OBJECT
public:
    // How the field was left.
    enum class Leave {
        Other,    // a click or code moved the focus on
        Tab,      // the Tab key (not Shift+Tab)
        Return,   // Return or Enter in the field
        Command,  // a command is about to run with the edit still in the field
    };
    // False when the handler refused what the field holds (it showed its
    // message and put the field right): the command that asked for it does
    // not run.
    using Handler = std::function<bool(Leave how)>;

    explicit FocusLossWatcher(QObject* parent);
    void watch(QObject* field, Handler handler);

    // Runs the handlers of the fields of this watcher whose edits are still
    // waiting; false when one refused.
    bool applyPending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch {
        QObject* field;
        Handler handler;
        bool typed = false;   // the user edited the text since the handler last ran
        bool queued = false;  // a loss of focus waits for its handler
    };
    bool run(std::size_t i, Leave how);
    std::vector<Watch> watches_;
    bool inHandler_ = false;
};

// A source of edits still waiting to be applied (a field typed into, a
// table cell being edited): applies them; false when one was refused (its
// message has been shown).
using PendingEdits = std::function<bool()>;
// Registers a source for as long as owner lives.
void addPendingEdits(QObject* owner, PendingEdits apply);
// Applies every edit still waiting in a field or a cell of any window, as
// leaving it would: what the menu commands, the selectors' lists and the
// other windows' calculations run first, so a command always works on what
// the user typed. False when an edit was refused: the command then does
// nothing.
bool applyPendingEdits();

}  // namespace Corvale
