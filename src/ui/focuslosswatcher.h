// Runs a handler when the user leaves a text field for another control.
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
class FocusLossWatcher : public QObject {
    Q_OBJECT
public:
    // The handler learns whether the Tab key (not Shift+Tab) moved the focus
    // on.
    using Handler = std::function<void(bool byTab)>;

    explicit FocusLossWatcher(QObject* parent);
    void watch(QObject* field, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch {
        QObject* field;
        Handler handler;
    };
    std::vector<Watch> watches_;
    bool inHandler_ = false;
};

}  // namespace Corvale
