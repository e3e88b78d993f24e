// A prompter for tests: records every dialog and message and returns the
// answers a test scripted beforehand. A dialog without a scripted answer is
// cancelled, so no test can ever block on one.
#pragma once

#include "ui/services.h"

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

namespace Corvale {

class FakePrompter : public Prompter {
public:
    // What happened, in order: "message", "open", "save", "pageSetup",
    // "print", "color".
    QStringList calls;
    QStringList messages;        // texts of the message boxes shown
    QStringList filters;         // filters given to open and save dialogs
    QStringList defaultNames;    // default names given to save dialogs

    // Scripted answers, used front first. An exhausted queue cancels.
    QStringList openAnswers;     // an empty string cancels
    QStringList saveAnswers;     // an empty string cancels
    QList<bool> pageSetupAnswers;
    QList<bool> printAnswers;
    QList<QColor> colorAnswers;  // an invalid colour cancels

    // Applied to the printer when a page set-up is confirmed.
    std::optional<QPageLayout> pageSetupResult;
    // The page layouts the page-setup and print dialogs opened on.
    QList<QPageLayout> pageSetupOpenedOn;
    QList<QPageLayout> printOpenedOn;
    // The colours the colour picker opened on, and its titles.
    QList<QColor> colorOpenedOn;
    QStringList colorTitles;
    // When not empty, a confirmed print dialog sends the printer's output to
    // this PDF file, so the print command can really paint.
    QString printToPdf;

    // The next this many message() calls throw std::bad_alloc, as a
    // message box does when memory has run out.
    int messagesThatFail = 0;
    // How many times memoryRunOut() was shown, and whether the memory
    // reserve was held the last time a message or memoryRunOut showed.
    int memoryRunOutShown = 0;
    bool reserveHeldWhileShown = false;

    void message(const QString& text) override;
    void memoryRunOut() noexcept override;
    QString openFile(const QString& filter) override;
    QString saveFile(const QString& filter, const QString& defaultName) override;
    bool pageSetup(QPrinter& printer) override;
    bool print(QPrinter& printer) override;
    bool chooseColor(QColor& color, const QString& title) override;
};

// Puts a new FakePrompter into services() and returns it.
FakePrompter& installFakePrompter();

}  // namespace Corvale
