#include "ui/focuslosswatcher.h"

#include "ui/failurereport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Corvale {

namespace {

struct Source {
    QPointer<QObject> owner;
    PendingEdits apply;
};

std::vector<Source>& sources()
{
    static std::vector<Source> all;
    return all;
}

bool applying = false;

}  // namespace

void addPendingEdits(QObject* owner, PendingEdits apply)
{
    std::vector<Source>& all = sources();
    // Sources whose owners are gone make room.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Source& s) { return s.owner.isNull(); }), all.end());
    all.push_back({owner, std::move(apply)});
}

bool applyPendingEdits()
{
    // A handler that runs a command of its own applies nothing twice.
    if (applying) return true;
    // A copy: a handler may make or end a window and its sources. Without
    // room for it (memory run out) nothing is applied and the command does
    // not run.
    std::vector<Source> now;
    if (!runReporting([&] { now = sources(); })) return false;
    applying = true;
    bool taken = true;
    for (const Source& s : now)
        if (!s.owner.isNull() && !s.apply()) taken = false;
    applying = false;
    return taken;
}

FocusLossWatcher::FocusLossWatcher(QObject* parent) : QObject(parent)
{
    addPendingEdits(this, [this] { return applyPending(); });
}

void FocusLossWatcher::watch(QObject* field, Handler handler)
{
    const std::size_t i = watches_.size();
    watches_.push_back({field, std::move(handler)});
    field->installEventFilter(this);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Typed (or pasted) since the handler last ran; a text that code
        // wrote over it leaves nothing to apply.
        connect(line, &QLineEdit::textEdited, this, [this, i] { watches_[i].typed = true; });
        connect(line, &QLineEdit::textChanged, this, [this, i, line] {
            if (!line->isModified()) watches_[i].typed = false;
        });
    }
}

bool FocusLossWatcher::run(std::size_t i, Leave how)
{
    if (inHandler_) return true;
    inHandler_ = true;
    bool taken = true;
    // The handler is copied (a handler may watch another field) where a
    // failure to copy it is reported, like one of the handler's own; the
    // edit then still waits.
    if (!runReporting([&] {
            const Handler handler = watches_[i].handler;
            watches_[i].typed = false;
            watches_[i].queued = false;
            taken = handler(how);
        }))
        taken = false;
    inHandler_ = false;
    return taken;
}

bool FocusLossWatcher::applyPending()
{
    bool taken = true;
    for (std::size_t i = 0; i < watches_.size(); ++i)
        if (watches_[i].typed || watches_[i].queued)
            taken = run(i, Leave::Command) && taken;
    return taken;
}

bool FocusLossWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (inHandler_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && why != Qt::MenuBarFocusReason) {
            const Leave how = why == Qt::TabFocusReason ? Leave::Tab : Leave::Other;
            for (std::size_t i = 0; i < watches_.size(); ++i) {
                if (watches_[i].field != watched) continue;
                watches_[i].queued = true;
                QTimer::singleShot(0, this, [this, i, how] {
                    // Already run for a command given meanwhile.
                    if (!watches_[i].queued) return;
                    // Left while another handler showed its message: that
                    // handler decides where the focus goes.
                    if (inHandler_) {
                        watches_[i].queued = false;
                        return;
                    }
                    run(i, how);
                });
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (std::size_t i = 0; i < watches_.size(); ++i)
                if (watches_[i].field == watched) run(i, Leave::Return);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Corvale
