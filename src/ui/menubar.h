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
class QTimer;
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
    // After "Plot All", "Plot None" and a separator the submenu lists the
    // model's planes, plane i as "Plane i", checked while plane[i].drawn.
    // It holds no item per plane: a screenful of items, made once, shows the
    // planes in view; the arrow keys, Page Up/Down, Home, End, the wheel and
    // the arrows at the list's ends scroll the planes through them. Each
    // show starts at plane 1.
    // The submenu with its items showing the planes in view.
    QMenu* planesMenu() const;
    // Plane `number` drawn or not; returns the item that shows it (nullptr
    // when it is out of view).
    QAction* appendPlaneItem(std::int64_t number, bool checked = true);
    // Number of planes the submenu lists: the model's plane count.
    int planeItemCount() const;
    // The item that shows plane i, nullptr when there is none in view.
    QAction* planeItem(std::int64_t i) const;
    // Whether plane i is drawn: its item's check mark (false for no plane).
    bool planeChecked(std::int64_t i) const;
    void setPlaneChecked(std::int64_t i, bool on);
    // The check marks live with the plane records and move with them when a
    // plane is erased. The items follow the plane list model
    // (ui/planelistmodel.h): planes added, removed or renumbered there bring
    // the items in view up to date.
    // Every plane from 1 to n drawn.
    void setPlaneItems(std::int64_t n);
    // The first plane in view (1 when the list starts at the top), and
    // scrolling the list so that plane `first` is the first in view (as
    // far as the list allows).
    std::int64_t firstPlaneInView() const { return planeOffset_ + 1; }
    void scrollPlanesTo(std::int64_t first);
    // Number of plane items the submenu holds now (at most a screenful).
    int planeItemsInView() const { return slotsShown_; }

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
    // Sizes the submenu's plane items to a screenful (or to the plane
    // count, when fewer) and shows the planes in view in them.
    void syncPlanesMenu() const;
    // Writes "Plane i" and the check mark of the planes in view.
    void showPlanesInView() const;
    // The keys, the wheel and the arrows over the plane list.
    bool planesMenuEvent(QEvent* event);
    void scrollPlanesBy(std::int64_t rows);
    bool planesScroll() const;
    bool editFallback(const QString& name, bool run);

    QList<QMenu*> menus_;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menuOf_;
    QHash<QString, MenuKind> kinds_;
    QMenu* planes_ = nullptr;
    // The items that show the planes in view: slot k shows plane
    // planeOffset_ + k + 1; the first slotsShown_ of them are in the menu.
    mutable std::vector<QAction*> planeSlots_;
    mutable int slotsShown_ = 0;
    mutable std::int64_t planeOffset_ = 0;
    // The arrows above and below the plane items, in the menu while the
    // list is longer than a screenful; resting the mouse on one scrolls.
    QAction* scrollUp_ = nullptr;
    QAction* scrollDown_ = nullptr;
    mutable bool arrowsShown_ = false;
    QTimer* scrollTimer_ = nullptr;
    int scrollStep_ = 0;
    // One item's height, a separator's and the menu's frame, measured once.
    mutable int rowHeight_ = 0, separatorHeight_ = 0, frameHeight_ = 0;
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
