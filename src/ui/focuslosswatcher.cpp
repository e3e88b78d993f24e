#include "ui/focuslosswatcher.h"

#include "ui/failurereport.h"

#include <QFocusEvent>
#include <QTimer>

namespace Corvale {

FocusLossWatcher::FocusLossWatcher(QObject* parent) : QObject(parent) {}

void FocusLossWatcher::watch(QObject* field, Handler handler)
{
    watches_.push_back({field, std::move(handler)});
    field->installEventFilter(this);
}

bool FocusLossWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !inHandler_) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && why != Qt::MenuBarFocusReason) {
            const bool byTab = why == Qt::TabFocusReason;
            for (const Watch& w : watches_) {
                if (w.field != watched) continue;
                Handler handler = w.handler;
                QTimer::singleShot(0, this, [this, handler, byTab] {
                    if (inHandler_) return;
                    inHandler_ = true;
                    runReporting([&] { handler(byTab); });
                    inHandler_ = false;
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Corvale
