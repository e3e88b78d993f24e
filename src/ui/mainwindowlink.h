// What the other windows ask of the main window "Mohr Circle". The main
// window installs its implementation when it is made; until then (and in
// tests without it) every call does nothing and the queries answer empty.
// Add a call here when a window needs one; keep each one small.
#pragma once

#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QWidget;

namespace Corvale {

struct MohrDiagramState;

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // The window itself (parent of sheets), or nullptr.
    virtual QWidget* widget() { return nullptr; }
    // The state the Mohr diagram is drawn from (plot style, fixed axis), or
    // nullptr.
    virtual MohrDiagramState* diagramState() { return nullptr; }
    // The σ(k) field (k = 1..3), or nullptr.
    virtual QLineEdit* sigmaField(int /*k*/) { return nullptr; }
    // The chosen plane's angle field to σk (k = 1..3), or nullptr.
    virtual QLineEdit* angleField(int /*k*/) { return nullptr; }
    // The plane selector (row 0 "Add plane", row i plane i), or nullptr.
    virtual QComboBox* planeSelector() { return nullptr; }
};

// The link in use; a do-nothing link until the main window installs one.
MainWindowLink& mainWindow();
// Installs a link (nullptr restores the do-nothing one). Not owned.
void setMainWindowLink(MainWindowLink* link);

}  // namespace Corvale
