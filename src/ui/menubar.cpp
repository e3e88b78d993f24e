/*
 * Builds one process-wide set of menus from a table of rows, keeps name-keyed maps of their
 * actions and kinds, and sends each triggered item to a handler. A trigger applies pending field
 * edits first, unless the focused text field serves the edit item, then tries the frontmost
 * window's handler, the application handler and the text-field fallback. Enabling is recomputed
 * from the same maps before a menu shows and at each ShortcutOverride, then the enablers may
 * change it. The Stress on a Plane submenu keeps three fixed items, then a screenful of reusable
 * plane slots scrolling over the plane list.
 */
#include "ui/menubar.h"
#include "ui/failurereport.h"
#include "ui/focuslosswatcher.h"

#include "ui/planelistmodel.h"

#include "ui/services.h"
#include "model/bigmemory.h"
#include "model/corvale.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace Corvale {

// build reads the rows in order, so a row's parent menu must come earlier in the table or its
// lookup finds nothing. Each name becomes a key of the maps; a repeated name would replace the
// earlier entry.
const std::vector<MenuItemRow>& menuBarTable()
{
    using K = MenuKind;
    static const std::vector<MenuItemRow> table = {
        {"FileMenu", "", "&File", "", K::Menu},
        {"FileOpenAnalysis", "FileMenu", "Open Analysis", "Ctrl+O", K::Command},
        {"FileImportPlanes", "FileMenu", "Import Planes", "Ctrl+Shift+O", K::Command},
        {"UntitledSeparator5", "FileMenu", "-", "", K::Separator},
        {"FileSaveAnalysis", "FileMenu", "Save Analysis", "Ctrl+S", K::Command},
        {"UntitledSeparator9", "FileMenu", "-", "", K::Separator},
        {"FileSavePDF", "FileMenu", "Save PDF", "Ctrl+Shift+S", K::Command},
        {"FileSaveSVG", "FileMenu", "Save SVG", "Ctrl+Alt+S", K::Command},
        {"FilesaveText", "FileMenu", "Save Eigen Report...", "", K::Command},
        {"UntitledSeparator8", "FileMenu", "-", "", K::Separator},
        {"FilePageSetup", "FileMenu", "Page Setup...", "", K::Command},
        {"FilePrint", "FileMenu", "Print...", "Ctrl+P", K::Command},
        {"UntitledSeparator", "FileMenu", "-", "", K::Separator},
        {"FileQuit", "FileMenu", "E&xit", "", K::Quit},

        {"EditMenu", "", "&Edit", "", K::Menu},
        {"EditUndo", "EditMenu", "&Undo", "Ctrl+Z", K::Command},
        {"EditSeparator1", "EditMenu", "-", "", K::Separator},
        {"EditCut", "EditMenu", "Cu&t", "Ctrl+X", K::Command},
        {"EditCopy", "EditMenu", "&Copy", "Ctrl+C", K::Command},
        {"EditPaste", "EditMenu", "&Paste", "Ctrl+V", K::Command},
        {"EditClear", "EditMenu", "&Delete", "", K::Command},
        {"EditDeletePlane", "EditMenu", "Delete Plane", "", K::Command},
        {"EditSeparator2", "EditMenu", "-", "", K::Separator},
        {"EditSelectAll", "EditMenu", "Select &All", "Ctrl+A", K::Command},
        {"EditDeselectPlanes", "EditMenu", "Deselect Planes", "", K::Command},

        {"CalculateMenu", "", "Calculate", "", K::Menu},
        {"CalculateEnterasTensor", "CalculateMenu", "Enter as Tensor", "", K::Command},
        {"UntitledSeparator0", "CalculateMenu", "-", "", K::Separator},
        {"CalculateFailureby", "CalculateMenu", "Failure by", "", K::Submenu},
        {"FailurebyIncrfluidPress", "CalculateFailureby", "Increase P(fluid)", "Ctrl+F", K::Command},
        {"FailurebyIncrSigma1", "CalculateFailureby", "Increase σ(1)", "Ctrl+1", K::Command},
        {"FailurebyDecreasesig3", "CalculateFailureby", "Decrease σ(3)", "Ctrl+3", K::Command},
        {"CalculateReactivationAngles", "CalculateMenu", "Reactivation Angles", "Ctrl+R", K::Command},
        {"CalculatePrincipalStressesfromPlanes", "CalculateMenu", "Principal Stresses from Planes", "",
         K::Command},
        {"UntitledSeparator3", "CalculateMenu", "-", "", K::Separator},
        {"CalculateAddPlane", "CalculateMenu", "Add Plane", "Ctrl+Shift+A", K::Command},
        {"CalculateClearPlanes", "CalculateMenu", "Clear Planes", "", K::Command},

        {"PlotMenu", "", "Plot", "", K::Menu},
        {"PlotMohrCircles", "PlotMenu", "Mohr Circles", "", K::Submenu},
        {"MohrCirclesSig13", "PlotMohrCircles", "σ1-σ3", "", K::Check},
        {"MohrCirclesSig12", "PlotMohrCircles", "σ1-σ2", "", K::Check},
        {"MohrCirclesSig23", "PlotMohrCircles", "σ2-σ3", "", K::Check},
        {"UntitledSeparator1", "PlotMohrCircles", "-", "", K::Separator},
        {"MohrCirclesAllThree", "PlotMohrCircles", "All Three", "", K::Check},
        {"PlotGriffithCoulombFailure", "PlotMenu", "Griffith Coulomb Failure", "", K::Check},
        {"PlotPreexistingFractures", "PlotMenu", "Pre-existing Fractures", "", K::Check},
        {"UntitledSeparator2", "PlotMenu", "-", "", K::Separator},
        {"PlotStressonaPlane", "PlotMenu", "Stress on a Plane", "", K::Submenu},
        {"StressonaPlanePlotAll", "PlotStressonaPlane", "Plot All", "", K::Command},
        {"StressonaPlanePlotNone", "PlotStressonaPlane", "Plot None", "", K::Command},
        {"UntitledSeparator4", "PlotStressonaPlane", "-", "", K::Separator},
        {"PlotShowConstructionLines", "PlotMenu", "Show Construction Lines", "Ctrl+L", K::Check},
        {"PlotShowPlaneNumber", "PlotMenu", "Show Plane Number", "Ctrl+Shift+N", K::Check},
        {"PlotReactivationAngles", "PlotMenu", "Reactivation Angles", "", K::Check},
        {"PlotColorbySlipTendency", "PlotMenu", "Color by Slip Tendency", "Ctrl+K", K::Check},
        {"UntitledSeparator6", "PlotMenu", "-", "", K::Separator},
        {"PlotStereonet", "PlotMenu", "Stereonet", "", K::Submenu},
        {"StereonetPrincipalStresses", "PlotStereonet", "Principal Stresses", "", K::Check},
        {"UntitledSeparator7", "PlotStereonet", "-", "", K::Separator},
        {"StereonetPlanes", "PlotStereonet", "Planes", "", K::Check},
        {"StereonetPoles", "PlotStereonet", "Poles", "", K::Check},
        {"StereonetTmaxonplane", "PlotStereonet", "τ(max) on plane", "", K::Check},
        {"StereonetTractions", "PlotStereonet", "Tractions", "", K::Check},

        {"WindowMenu", "", "Window", "", K::Menu},
        {"WindowInspector", "WindowMenu", "Inspector", "Ctrl+Shift+I", K::Command},
        {"WindowTensorWindow", "WindowMenu", "Tensor Window", "Ctrl+T", K::Command},
        {"WindowPlaneDetail", "WindowMenu", "Plane Detail", "Ctrl+D", K::Command},
        {"WindowAboutCorvale", "WindowMenu", "About Corvale", "", K::ApplicationMenu},

        {"HelpMenu", "", "Help", "", K::Menu},
        {"HelpCorvaleHelp", "HelpMenu", "Corvale Help", "Ctrl+?", K::Command},
    };
    return table;
}

namespace {

// Created by instance on first use and cleared by destroy; existing reads it without creating it.
MainMenuBar* g_bar = nullptr;

// Set on the plane slot actions only; onTriggered checks it to treat a trigger as a plane toggle
// rather than a named command.
const char* const kPlaneProperty = "corvalePlaneItem";

// The kinds whose enabling updateEnabling recomputes; menus, submenus and separators keep theirs.
bool isCommandKind(MenuKind k)
{
    return k == MenuKind::Command || k == MenuKind::Check || k == MenuKind::Quit ||
           k == MenuKind::ApplicationMenu;
}

// The edit items that a focused text field serves when no window handles
// them (or the window's handler declines, as Copy does away from a diagram).
bool isTextEditItem(const QString& name)
{
    return name == QLatin1String("EditUndo") || name == QLatin1String("EditCut") ||
           name == QLatin1String("EditCopy") ||
           name == QLatin1String("EditPaste") || name == QLatin1String("EditClear") ||
           name == QLatin1String("EditSelectAll");
}

}  // namespace

// Made lazily. A bar made before the QCoreApplication exists installs no application filter, so
// shortcuts then get no enabling update beforehand.
MainMenuBar& MainMenuBar::instance()
{
    if (!g_bar)
        g_bar = new MainMenuBar;
    return *g_bar;
}

MainMenuBar* MainMenuBar::existing() { return g_bar; }

// After this, instance() builds a fresh bar with empty handler maps.
void MainMenuBar::destroy()
{
    delete g_bar;
    g_bar = nullptr;
}

QAction* menuItem(const QString& name) { return MainMenuBar::instance().item(name); }

MainMenuBar::MainMenuBar()
{
    setObjectName(QStringLiteral("MainMenuBar"));
    // build must run first: it sets planes_, without which syncPlanesMenu does nothing.
    build();
    // The plane items follow the plane list: added, removed or renumbered
    // planes resize the screenful of items and show the planes in view.
    PlaneListModel& list = planeList();
    connect(&list, &QAbstractItemModel::rowsInserted, this, [this] { syncPlanesMenu(); });
    connect(&list, &QAbstractItemModel::rowsRemoved, this, [this] { syncPlanesMenu(); });
    connect(&list, &QAbstractItemModel::modelReset, this, [this] { syncPlanesMenu(); });
    // A disabled action's shortcut never fires: bring enabling up to date
    // before Qt matches a key press against the shortcuts.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

MainMenuBar::~MainMenuBar()
{
    // The application filter goes first, so no ShortcutOverride reaches a bar being torn down.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // The menus have no parent widget; deleting a top menu deletes its
    // submenus (their parent) and every action.
    for (QMenu* m : menus_)
        delete m;
}

// Each row yields one action: a menu's or submenu's menuAction, a separator, or a new action
// parented to its menu. Every menu and submenu reruns updateEnabling just before it shows, so it
// reflects the frontmost window at that moment.
void MainMenuBar::build()
{
    for (const MenuItemRow& row : menuBarTable()) {
        const QString name = QString::fromUtf8(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        QAction* action = nullptr;
        if (row.kind == MenuKind::Menu) {
            auto* m = new QMenu(caption);
            m->setObjectName(name);
            menus_.append(m);
            menuOf_.insert(name, m);
            action = m->menuAction();
            connect(m, &QMenu::aboutToShow, this, &MainMenuBar::updateEnabling);
        } else {
            QMenu* parent = menuOf_.value(QString::fromUtf8(row.parent));
            Q_ASSERT(parent);
            if (row.kind == MenuKind::Separator) {
                action = parent->addSeparator();
            } else if (row.kind == MenuKind::Submenu) {
                auto* sub = new QMenu(caption, parent);
                sub->setObjectName(name);
                parent->addMenu(sub);
                menuOf_.insert(name, sub);
                action = sub->menuAction();
                connect(sub, &QMenu::aboutToShow, this, &MainMenuBar::updateEnabling);
            } else {
                action = new QAction(caption, parent);
                parent->addAction(action);
                // An empty shortcut string gives an empty sequence, so the item has no shortcut.
                action->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
                action->setCheckable(row.kind == MenuKind::Check);
                // Qt may move Quit- and About-role items into the application menu on platforms
                // that have one (macOS).
                action->setMenuRole(row.kind == MenuKind::Quit              ? QAction::QuitRole
                                    : row.kind == MenuKind::ApplicationMenu ? QAction::AboutRole
                                                                             : QAction::NoRole);
                // The lambda captures the action itself, so onTriggered receives it without
                // sender().
                connect(action, &QAction::triggered, this, [this, action] { onTriggered(action); });
            }
        }
        action->setObjectName(name);
        items_.insert(name, action);
        kinds_.insert(name, row.kind);
    }
    // Everything below serves only the Stress on a Plane submenu; without it, no plane slots or
    // scrolling exist.
    planes_ = menuOf_.value(QStringLiteral("PlotStressonaPlane"));
    if (!planes_) return;
    // Disabled: a click on an arrow leaves the menu open, and the keys pass
    // over them.
    scrollUp_ = new QAction(QStringLiteral("\u25B2"), planes_);
    scrollDown_ = new QAction(QStringLiteral("\u25BC"), planes_);
    for (QAction* a : {scrollUp_, scrollDown_}) {
        a->setObjectName(QStringLiteral("PlanesMenuScroll"));
        a->setEnabled(false);
    }
    // While the pointer rests on an arrow, the timer repeats every 50 ms, scrolling by
    // scrollStep_, which the MouseMove handling sets to -1 or 1.
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(50);
    connect(scrollTimer_, &QTimer::timeout, this, reporting([this] { scrollPlanesBy(scrollStep_); }));
    // The filter sees the submenu's keys, wheel turns and mouse moves before the menu does;
    // planesMenuEvent decides which it consumes.
    planes_->installEventFilter(this);
    // Each opening starts the list again at plane 1.
    connect(planes_, &QMenu::aboutToShow, this, [this] {
        planeOffset_ = 0;
        syncPlanesMenu();
    });
    connect(planes_, &QMenu::aboutToHide, scrollTimer_, &QTimer::stop);
}

QAction* MainMenuBar::item(const QString& name) const { return items_.value(name, nullptr); }

QMenu* MainMenuBar::menu(const QString& name) const { return menuOf_.value(name, nullptr); }

QList<QMenu*> MainMenuBar::menus() const { return menus_; }

QList<QAction*> MainMenuBar::children(const QString& name) const
{
    if (QMenu* m = menu(name))
        return m->actions();
    return {};
}

// A name not in the table counts as a Command.
MenuKind MainMenuBar::kind(const QString& name) const { return kinds_.value(name, MenuKind::Command); }

void MainMenuBar::attachTo(QMenuBar* bar)
{
    // QMenuBar::addMenu takes no ownership, so the menus stay this bar's; attaching them to
    // several bars shares the same actions.
    for (QMenu* m : menus_)
        bar->addMenu(m);
}

bool MainMenuBar::checked(const QString& name) const
{
    QAction* a = item(name);
    return a && a->isChecked();
}

void MainMenuBar::setChecked(const QString& name, bool on)
{
    // setChecked emits toggled but not triggered, so no command runs; an unknown name is ignored.
    if (QAction* a = item(name))
        a->setChecked(on);
}

bool MainMenuBar::enabled(const QString& name) const
{
    QAction* a = item(name);
    return a && a->isEnabled();
}

void MainMenuBar::setEnabled(const QString& name, bool on)
{
    if (QAction* a = item(name))
        a->setEnabled(on);
}

QString MainMenuBar::caption(const QString& name) const
{
    QAction* a = item(name);
    return a ? a->text() : QString();
}

void MainMenuBar::setCaption(const QString& name, const QString& text)
{
    if (QAction* a = item(name))
        a->setText(text);
}

// ---------------------------------------------------------------- handlers

void MainMenuBar::registerAppHandler(const QString& name, Handler h) { appHandlers_.insert(name, std::move(h)); }

void MainMenuBar::registerWindowHandler(QWidget* window, const QString& name, Handler h)
{
    // The destroyed connection is made once per window, on its first handler or enabler. A second
    // handler for the same name replaces the first.
    if (!windowHandlers_.contains(window) && !windowEnablers_.contains(window))
        connect(window, &QObject::destroyed, this, &MainMenuBar::forgetWindow);
    windowHandlers_[window].insert(name, std::move(h));
}

// Called from destroyed, when only the QObject part remains; the pointer serves only as a key.
void MainMenuBar::forgetWindow(QObject* window)
{
    windowHandlers_.remove(window);
    windowEnablers_.remove(window);
}

bool MainMenuBar::hasHandler(const QWidget* window, const QString& name) const
{
    // A null window asks about the application handlers; the const_cast only matches the map's
    // non-const key type.
    if (!window)
        return appHandlers_.contains(name);
    auto it = windowHandlers_.constFind(const_cast<QWidget*>(window));
    return it != windowHandlers_.constEnd() && it->contains(name);
}

// A window handler that returns false declines, and the application handler gets the command; the
// application handler's answer is final, even when false. Only when neither has a handler does the
// focused text field get an edit item: Copy with no handlers at all copies a focused QLineEdit's
// selection.
bool MainMenuBar::route(const QString& name)
{
    // The memory a long command took (a file read, an export of many
    // planes) goes back to the system once it is over.
    const FreedMemoryGivenBack givenBack;
    QWidget* front = frontmostWindow();
    if (front) {
        auto it = windowHandlers_.find(front);
        if (it != windowHandlers_.end()) {
            auto h = it->find(name);
            if (h != it->end()) {
                // Copy: the handler may register or forget handlers.
                Handler run = *h;
                if (run())
                    return true;
            }
        }
    }
    auto a = appHandlers_.find(name);
    if (a != appHandlers_.end()) {
        Handler run = *a;
        return run();
    }
    return editFallback(name, true);
}

// Runs an item from code as a click would: enabling is updated first, and a disabled or unknown
// item runs nothing and gives false. trigger() calls onTriggered directly, so lastResult_ is set
// before it is read.
bool MainMenuBar::choose(const QString& name)
{
    QAction* a = item(name);
    if (!a)
        return false;
    updateEnabling();
    lastResult_ = false;
    if (a->isEnabled())
        a->trigger();
    return lastResult_;
}

void MainMenuBar::onTriggered(QAction* action)
{
    // Qt has already inverted a checkable item's check mark; the commands
    // invert it themselves, so undo Qt's toggle first (with its signals, so
    // that anyone watching toggled() ends on the true state).
    if (action->isCheckable())
        action->setChecked(!action->isChecked());
    // A command that throws (out of memory) is reported here and counts as
    // not done.
    if (action->property(kPlaneProperty).toBool()) {
        // Plane slots skip pending edits and routing; runPlaneItem does the whole toggle.
        runReporting([&] { runPlaneItem(action); });
        return;
    }
    const QString name = action->objectName();
    // Quit goes to no handler and applies no pending edits; commandRan is emitted before quit() is
    // called.
    if (kind(name) == MenuKind::Quit) {
        lastResult_ = true;
        emit commandRan(name, true);
        QCoreApplication::quit();
        return;
    }
    lastResult_ = false;
    // An edit still in a field or a cell is applied first, as leaving it
    // would, so the command works on what the user typed; one that is
    // refused (its message shown) stops the command. The edit items that
    // the focused field serves act on the edit itself.
    const bool forTheField = editFallback(name, false);
    // A throw while applying edits or routing is reported by runReporting and leaves lastResult_
    // false.
    runReporting([&] {
        if (forTheField || applyPendingEdits()) lastResult_ = route(name);
    });
    // Emitted for every command but Quit, refused or failed ones too, with false.
    emit commandRan(name, lastResult_);
}

void MainMenuBar::runPlaneItem(QAction* action)
{
    // The plane number comes from the scroll offset and the slot index: with offset 10, slot 2
    // toggles plane 13.
    const std::int64_t i = planeOffset_ + action->property("slot").toInt() + 1;
    // The new state is read from the model, not from the action, whose check mark onTriggered has
    // already put back.
    setPlaneChecked(i, !planeChecked(i));
    requestRedraw(Canvas::Mohr);
    if (TensorWindowVisible)
        requestRedraw(Canvas::Stereonet);
    lastResult_ = false;
    emit commandRan(QStringLiteral("PlanesMenuItem"), false);
}

// With run false, it only answers whether the focused widget would serve the item, for enabling
// and for onTriggered; with run true, it also performs it. A QPlainTextEdit serves only Select All
// and Copy, and any other focus widget serves none.
bool MainMenuBar::editFallback(const QString& name, bool run)
{
    if (!isTextEditItem(name))
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        if (name == QLatin1String("EditSelectAll")) {
            if (run)
                line->selectAll();
            return true;
        }
        if (name == QLatin1String("EditCopy")) {
            // Copies the selection, from a read-only field too; a password
            // field copies nothing, as with Ctrl+C.
            if (run)
                line->copy();
            return true;
        }
        // Undo, Cut, Paste and Delete need an editable field; in a read-only one, they stay
        // unserved.
        if (!editable)
            return false;
        if (run) {
            // Only EditClear reaches the last branch, which deletes the selection or the character
            // after the cursor.
            if (name == QLatin1String("EditUndo"))
                line->undo();
            else if (name == QLatin1String("EditCut"))
                line->cut();
            else if (name == QLatin1String("EditPaste"))
                line->paste();
            else
                line->del();
        }
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        if (name == QLatin1String("EditSelectAll")) {
            if (run)
                text->selectAll();
            return true;
        }
        if (name == QLatin1String("EditCopy")) {
            if (run)
                text->copy();
            return true;
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- enabling

void MainMenuBar::setAppEnabler(Enabler e) { appEnabler_ = std::move(e); }

void MainMenuBar::setWindowEnabler(QWidget* window, Enabler e)
{
    // One enabler per window; a later call replaces it.
    if (!windowHandlers_.contains(window) && !windowEnablers_.contains(window))
        connect(window, &QObject::destroyed, this, &MainMenuBar::forgetWindow);
    windowEnablers_.insert(window, std::move(e));
}

// Quit is always enabled, and any other command item is enabled when the frontmost window or the
// application has a handler for it or the focused field serves it. The application enabler and
// then the frontmost window's enabler run after, so the window's has the last word. enabling_
// makes a call that comes back in while this runs return at once.
void MainMenuBar::updateEnabling()
{
    if (enabling_)
        return;
    enabling_ = true;
    QWidget* front = frontmostWindow();
    for (auto it = kinds_.constBegin(); it != kinds_.constEnd(); ++it) {
        if (!isCommandKind(it.value()))
            continue;
        const QString& name = it.key();
        const bool on = it.value() == MenuKind::Quit || hasHandler(front, name) || hasHandler(nullptr, name) ||
                        editFallback(name, false);
        // Never null: build fills items_ and kinds_ with the same names.
        items_.value(name)->setEnabled(on);
    }
    // Plane slots are not in kinds_, so they are enabled here directly.
    for (QAction* a : planeSlots_) a->setEnabled(true);
    if (appEnabler_)
        appEnabler_();
    if (front) {
        auto e = windowEnablers_.find(front);
        if (e != windowEnablers_.end() && *e)
            (*e)();
    }
    enabling_ = false;
}

// Installed on the application and on the plane submenu; a true from planesMenuEvent consumes the
// event. Qt sends ShortcutOverride before matching a key press against shortcuts, so this runs on
// every such key press in the program.
bool MainMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == planes_ && planesMenuEvent(event))
        return true;
    if (event->type() == QEvent::ShortcutOverride)
        updateEnabling();
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- plane items

QMenu* MainMenuBar::planesMenu() const
{
    syncPlanesMenu();
    return planes_;
}

namespace {

QString planeText(std::int64_t i) { return QStringLiteral("Plane ") + QString::number(i); }

}  // namespace

// Const, but it changes the mutable measurements and slot state. Heights are measured once with a
// menu in the submenu's font: one item gives the frame plus a row, a second item the row, and a
// separator its own height. Probe heights of 30, 52 and 62 give a row of 22, a frame of 8 and a
// separator of 10.
void MainMenuBar::syncPlanesMenu() const
{
    if (!planes_) return;
    if (rowHeight_ <= 0) {
        // A menu of the same style, measured with one item, two, and two
        // with a separator.
        QMenu probe;
        probe.setFont(planes_->font());
        QAction* one = probe.addAction(planeText(1000000));
        one->setCheckable(true);
        const int h1 = probe.sizeHint().height();
        probe.addAction(planeText(1))->setCheckable(true);
        const int h2 = probe.sizeHint().height();
        probe.addSeparator();
        separatorHeight_ = std::max(0, probe.sizeHint().height() - h2);
        rowHeight_ = std::max(1, h2 - h1);
        frameHeight_ = std::max(0, h1 - rowHeight_);
    }
    // A menu not yet on a screen uses the primary one; without any screen, 600 is assumed.
    const QScreen* screen = planes_->screen() ? planes_->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 600;
    // The fixed part is the frame plus the three head items. With 1000 available and the sizes
    // above, fixed is 62 and rows is 938 / 22 = 42. 50 planes then need arrows and get 40 slots,
    // while 30 planes get 30 slots and no arrows.
    const int fixed = frameHeight_ + 2 * rowHeight_ + separatorHeight_;
    const std::int64_t rows = std::max(1, (available - fixed) / rowHeight_);
    const std::int64_t n = nPlanes;
    const bool arrows = n > rows;
    const int wanted = static_cast<int>(arrows ? std::max<std::int64_t>(1, rows - 2) : n);

    // Slots only ever grow: spare ones stay allocated and are left out of the menu.
    while (static_cast<int>(planeSlots_.size()) < wanted) {
        auto* action = new QAction(planes_);
        action->setObjectName(QStringLiteral("PlanesMenuItem"));
        action->setProperty(kPlaneProperty, true);
        action->setProperty("slot", static_cast<int>(planeSlots_.size()));
        action->setCheckable(true);
        action->setMenuRole(QAction::NoRole);
        auto* self = const_cast<MainMenuBar*>(this);
        connect(action, &QAction::triggered, self, [self, action] { self->onTriggered(action); });
        planeSlots_.push_back(action);
    }
    // The menu is rebuilt only when the slot count or the arrows change. Everything after the
    // first three actions is removed, so the head must stay exactly those three table rows.
    if (wanted != slotsShown_ || arrows != arrowsShown_) {
        const QList<QAction*> kids = planes_->actions();
        for (qsizetype i = kids.size() - 1; i >= 3; --i) planes_->removeAction(kids.at(i));
        QList<QAction*> tail;
        if (arrows) tail << scrollUp_;
        for (int k = 0; k < wanted; ++k) tail << planeSlots_[static_cast<std::size_t>(k)];
        if (arrows) tail << scrollDown_;
        planes_->addActions(tail);
        slotsShown_ = wanted;
        arrowsShown_ = arrows;
    }
    // slotsShown_ never exceeds nPlanes here, so the upper bound is at least 0; with 50 planes and
    // 40 slots, the offset stays within 0..10.
    planeOffset_ = std::clamp<std::int64_t>(planeOffset_, 0, n - slotsShown_);
    showPlanesInView();
}

void MainMenuBar::showPlanesInView() const
{
    // Slot k shows plane offset + k + 1, and its check mark mirrors that plane's drawn flag.
    for (int k = 0; k < slotsShown_; ++k) {
        const std::int64_t i = planeOffset_ + k + 1;
        QAction* a = planeSlots_[static_cast<std::size_t>(k)];
        a->setText(planeText(i));
        a->setChecked(planeChecked(i));
    }
}

bool MainMenuBar::planesScroll() const { return arrowsShown_ && nPlanes > slotsShown_; }

void MainMenuBar::scrollPlanesTo(std::int64_t first)
{
    syncPlanesMenu();
    // first is a 1-based plane number: 5 makes plane 5 the top slot, unless clamping to the last
    // screenful moves it.
    planeOffset_ = std::clamp<std::int64_t>(first - 1, 0, nPlanes - slotsShown_);
    showPlanesInView();
}

void MainMenuBar::scrollPlanesBy(std::int64_t rows)
{
    const std::int64_t was = planeOffset_;
    planeOffset_ = std::clamp<std::int64_t>(planeOffset_ + rows, 0, nPlanes - slotsShown_);
    // The items are refreshed only when the clamped offset moved, so a held arrow at either end
    // does nothing.
    if (planeOffset_ != was) showPlanesInView();
}

// True consumes the event; false leaves it to QMenu, which moves the highlight among the visible
// items. Keys other than Space matter only while the list scrolls.
bool MainMenuBar::planesMenuEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QAction* active = planes_->activeAction();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && active) {
            // Space chooses the item under the highlight, as Return does.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(planes_, &enter);
            return true;
        }
        if (!planesScroll()) return false;
        const int last = slotsShown_ - 1;
        const std::int64_t end = nPlanes - slotsShown_;
        QAction* firstSlot = planeSlots_.front();
        QAction* lastSlot = planeSlots_[static_cast<std::size_t>(last)];
        QAction* plotAll = item(QStringLiteral("StressonaPlanePlotAll"));
        auto moveTo = [this](std::int64_t offset, QAction* highlight) {
            planeOffset_ = offset;
            showPlanesInView();
            planes_->setActiveAction(highlight);
            return true;
        };
        switch (key->key()) {
        // Down on the last slot scrolls one plane on with the highlight kept; at the end, it wraps
        // to the first screenful with Plot All highlighted.
        case Qt::Key_Down:
            if (active == lastSlot) return moveTo(planeOffset_ < end ? planeOffset_ + 1 : 0,
                                                  planeOffset_ < end ? lastSlot : plotAll);
            return false;
        // Up on the first slot scrolls back one plane; from Plot All, or with nothing highlighted,
        // it wraps to the last screenful with the last slot highlighted.
        case Qt::Key_Up:
            if (active == firstSlot && planeOffset_ > 0) return moveTo(planeOffset_ - 1, firstSlot);
            if (active == plotAll || !active) return moveTo(end, lastSlot);
            return false;
        // Page keys move by a screenful, keeping a highlighted slot in place or else highlighting
        // the last (or first) slot.
        case Qt::Key_PageDown:
            return moveTo(std::min(end, planeOffset_ + slotsShown_), active && active->property(kPlaneProperty).toBool()
                                                                          ? active
                                                                          : lastSlot);
        case Qt::Key_PageUp:
            return moveTo(std::max<std::int64_t>(0, planeOffset_ - slotsShown_),
                          active && active->property(kPlaneProperty).toBool() ? active : firstSlot);
        case Qt::Key_Home:
            return moveTo(0, plotAll);
        case Qt::Key_End:
            return moveTo(end, lastSlot);
        default:
            return false;
        }
    }
    case QEvent::Wheel: {
        if (!planesScroll()) return false;
        // angleDelta counts eighths of a degree, 120 per standard notch; each notch moves three
        // planes, and a downward turn (negative y) shows later planes.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        scrollPlanesBy(-3 * static_cast<std::int64_t>(notches));
        return true;
    }
    case QEvent::MouseMove: {
        if (!planesScroll()) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const int step = planes_->actionGeometry(scrollUp_).contains(at)     ? -1
                         : planes_->actionGeometry(scrollDown_).contains(at) ? 1
                                                                              : 0;
        // Entering an arrow scrolls one step at once, then the timer repeats it; leaving both
        // arrows stops it. False keeps the menu's own hover highlighting.
        if (step != 0 && !scrollTimer_->isActive()) scrollPlanesBy(step);
        scrollStep_ = step;
        if (step == 0)
            scrollTimer_->stop();
        else if (!scrollTimer_->isActive())
            scrollTimer_->start();
        return false;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        scrollTimer_->stop();
        return false;
    default:
        return false;
    }
}

// Adds no plane: it sets the drawn flag of an existing plane (1..nPlanes, else nothing) and
// returns its slot, or nullptr when that plane is out of view.
QAction* MainMenuBar::appendPlaneItem(std::int64_t number, bool checked)
{
    if (number >= 1 && number <= nPlanes) plane[static_cast<std::size_t>(number)].drawn = checked;
    return planeItem(number);
}

int MainMenuBar::planeItemCount() const { return static_cast<int>(nPlanes); }

// With offset 10 and 40 slots, planes 11 to 50 have slots; any other plane gives nullptr.
QAction* MainMenuBar::planeItem(std::int64_t i) const
{
    if (i < 1 || i > nPlanes) return nullptr;
    syncPlanesMenu();
    const std::int64_t k = i - planeOffset_ - 1;
    if (k < 0 || k >= slotsShown_) return nullptr;
    return planeSlots_[static_cast<std::size_t>(k)];
}

bool MainMenuBar::planeChecked(std::int64_t i) const
{
    return i >= 1 && i <= nPlanes && i < static_cast<std::int64_t>(plane.size()) &&
           plane[static_cast<std::size_t>(i)].drawn;
}

// Updates the flag and the visible slot's check mark but requests no redraw, unlike a click on the
// slot.
void MainMenuBar::setPlaneChecked(std::int64_t i, bool on)
{
    if (i < 1 || i > nPlanes) return;
    plane[static_cast<std::size_t>(i)].drawn = on;
    const std::int64_t k = i - planeOffset_ - 1;
    if (k >= 0 && k < slotsShown_) planeSlots_[static_cast<std::size_t>(k)]->setChecked(on);
}

// Marks planes 1 through min(n, nPlanes) as drawn, leaving the others as they were; an n of 0 or
// less marks none.
void MainMenuBar::setPlaneItems(std::int64_t n)
{
    const std::int64_t upper = std::min<std::int64_t>(n, nPlanes);
    for (std::int64_t i = 1; i <= upper; ++i) plane[static_cast<std::size_t>(i)].drawn = true;
    syncPlanesMenu();
}

}  // namespace Corvale
