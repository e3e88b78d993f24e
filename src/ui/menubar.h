// The program's one menu bar: one QAction per item (objectName = the item's
// name) and one QMenu per menu and submenu. Both document windows put the
// same menus into their own QMenuBar, so check marks, enabling and captions
// are shared.
//
// A chosen item goes by its name to the handler that the frontmost document
// window registered, else to the application's; a handler returns true when
// it handled the command. Items without a handler do nothing (and are shown
// disabled).
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Corvale {

enum class MenuKind {
    Menu,             // one of the six menus
    Submenu,          // a submenu header: choosing it only opens its list
    Separator,        // a separator line, carries no command
    Command,          // a plain command item
    Check,            // a command item that carries a check mark
    Quit,             // the quit item: its own action quits the program
    ApplicationMenu,  // the About item
    Plane,            // a per-plane item of "Stress on a Plane"
};

// One row of the bar's build table.
struct MenuItemRow {
    const char* name;
    const char* parent;    // name of the menu or submenu; "" for the menus
    const char* caption;   // "&" marks the access key; "-" a separator
    const char* shortcut;  // "Ctrl+Shift+O"; "" when none
    MenuKind kind;
};

// Every item of the bar in build order (70 rows).
const std::vector<MenuItemRow>& menuBarTable();

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    using Enabler = std::function<void()>;

    // The one instance, built on the first call (needs a QApplication).
    static MainMenuBar& instance();
    // The instance when it exists, else nullptr.
    static MainMenuBar* existing();
    // Ends the instance (at quit, and in tests that want a fresh bar).
    static void destroy();

    ~MainMenuBar() override;

    // ---- finding items
    // The item of that name at any level (a menu or submenu by its
    // menuAction()); nullptr when the bar has no such item.
    QAction* item(const QString& name) const;
    // The QMenu of a menu or submenu header; nullptr otherwise.
    QMenu* menu(const QString& name) const;
    // The six menus, in order.
    QList<QMenu*> menus() const;
    // The children of a menu or submenu in order (separators included).
    QList<QAction*> children(const QString& name) const;
    MenuKind kind(const QString& name) const;
    // Puts the six menus into a window's menu bar.
    void attachTo(QMenuBar* bar);

    // ---- state by name (silently nothing for unknown names)
    bool checked(const QString& name) const;
    void setChecked(const QString& name, bool on);
    bool enabled(const QString& name) const;
    void setEnabled(const QString& name, bool on);
    QString caption(const QString& name) const;
    void setCaption(const QString& name, const QString& text);

    // ---- handlers
    // The application's handler of an item name.
    void registerAppHandler(const QString& name, Handler h);
    // A document window's handler of an item name; forgotten when the window
    // is destroyed.
    void registerWindowHandler(QWidget* window, const QString& name, Handler h);
    void forgetWindow(QObject* window);
    // window nullptr asks about the application's handlers.
    bool hasHandler(const QWidget* window, const QString& name) const;
    // Routes a command by name: the frontmost window's handler, else the
    // application's, else nothing. Returns the handler's result (false when
    // none ran). Does not look at enabling.
    bool route(const QString& name);
    // Chooses an item as the user does: brings enabling up to date and, when
    // the item is enabled, triggers its action. Returns what the command's
    // handler returned (false when nothing ran).
    bool choose(const QString& name);
    // What the last command returned; true when it was handled.
    bool lastResult() const { return lastResult_; }

    // ---- enabling
    // Runs after the automatic enabling: the application's handler, then the
    // frontmost window's own.
    void setAppEnabler(Enabler e);
    void setWindowEnabler(QWidget* window, Enabler e);
    // Automatic enabling (an item is enabled when the frontmost window or the
    // application handles it; the quit and plane items always), then the
    // application's and the frontmost window's enabling handlers. Run before
    // a menu shows, before a shortcut is matched and when inputs change.
    void updateEnabling();

    // ---- per-plane items of Plot > "Stress on a Plane"
    // The items are kept here and put into the submenu when it is about to
    // show (and when planesMenu() is asked for): a QMenu searches its whole
    // list on every insertion and removal, so a list of 10^5 planes would
    // otherwise cost seconds on every Open, Import or Clear.
    QMenu* planesMenu() const;
    // Appends the item "Plane <number>" with its check mark; it becomes the
    // last child of the submenu.
    QAction* appendPlaneItem(std::int64_t number, bool checked = true);
    // Number of plane items.
    int planeItemCount() const;
    // The item of plane i (1-based), nullptr when there is none.
    QAction* planeItem(std::int64_t i) const;
    // Whether plane i is drawn: its item's check mark (false without item).
    bool planeChecked(std::int64_t i) const;
    void setPlaneChecked(std::int64_t i, bool on);
    void removePlaneItem(std::int64_t i);
    void removeAllPlaneItems();
    // Gives every plane item the text "Plane i" for its position i.
    void renumberPlaneItems();
    // Makes the submenu hold exactly n plane items, "Plane 1" to "Plane n",
    // each with its check mark set. The items already there are reused, so
    // replacing a list by one of the same length adds and removes nothing.
    void setPlaneItems(std::int64_t n);

signals:
    // After a command ran: its item name (a plane item reports
    // "PlanesMenuItem") and whether it was handled.
    void commandRan(const QString& name, bool handled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainMenuBar();
    void build();
    void onTriggered(QAction* action);
    void runPlaneItem(QAction* action);
    // Makes the submenu list the plane items after its three fixed children.
    void syncPlanesMenu() const;
    bool editFallback(const QString& name, bool run);

    QList<QMenu*> menus_;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menuOf_;
    QHash<QString, MenuKind> kinds_;
    QMenu* planes_ = nullptr;
    std::vector<QAction*> planeItems_;  // plane i at i − 1
    mutable bool planesMenuSynced_ = true;
    QHash<QString, Handler> appHandlers_;
    QHash<QObject*, QHash<QString, Handler>> windowHandlers_;
    Enabler appEnabler_;
    QHash<QObject*, Enabler> windowEnablers_;
    bool lastResult_ = false;
    bool enabling_ = false;
};

// Shorthand for MainMenuBar::instance().item(name).
QAction* menuItem(const QString& name);

}  // namespace Corvale
