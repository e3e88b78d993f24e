#include "ui/failurereport.h"

#include "ui/services.h"

#include <QCoreApplication>
#include <QTimer>

#include <new>

namespace Corvale {

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there is not enough memory");
    } catch (const std::exception& e) {
        return QStringLiteral("an error occurred (%1)").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return QStringLiteral("an error occurred");
}

void reportFailedCommand(std::exception_ptr failure)
{
    prompter().message(QStringLiteral("The command could not be finished: %1.").arg(failureText(failure)));
}

void PaintFailures::report(std::exception_ptr failure)
{
    if (shown_) return;
    shown_ = true;
    const QString text = QStringLiteral("%1 could not be drawn: %2.").arg(picture_, failureText(failure));
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { prompter().message(text); });
}

}  // namespace Corvale
