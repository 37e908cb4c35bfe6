#pragma once

#include "framework/ui/ZVKorvaneController.h"

#include <QMenu>

#include <map>

class QMainWindow;

enum class MenuTag {
    File = 1,
    Edit = 2,
    Sound = 3,
    Selection = 4,
    Tracks = 5,
    View = 6,
    Effects = 7,
    Analyze = 8,
    Tools = 9,
    Application = 10,
    Window = 11,
    Help = 12,
};

/// One of the menu bar's menus. Its shortcuts work in every window, palettes included.
/// Titles are keys of the string table.
class Menu final : public QMenu {
public:
    /// Stays out of sight for as long as it has no items.
    explicit Menu(const QString& title, QWidget* parent = nullptr);

    void add(const Command& command);
    Menu& addSubmenu(const QString& title);

private:
    void actionEvent(QActionEvent* event) override;
};

/// The menus that all windows share, and the places in them that plugs extend. Main thread.
class MenuBar {
public:
    Menu& addMenu(MenuTag tag, const QString& title);
    Menu* menuForTag(MenuTag tag) const;

    /// Ends the layout: what is added from now on goes to the places after its items.
    void markInsertionPoints();

    /// A place that is unknown, or whose menu is missing, gets nothing.
    void createMenuItem(MenuPlace place, const Command& command);
    QMenu* createSubmenu(MenuPlace place, const QString& title);

    void attachTo(QMainWindow& window) const;

private:
    struct Slot {
        Menu* menu = nullptr;
        /// Null for the end.
        QAction* before = nullptr;
    };

    Slot takeSlot(MenuPlace place);
    Slot slotAt(MenuTag tag, qsizetype index) const;

    /// Owns the menus.
    QWidget owner_;
    std::vector<Menu*> menus_;
    std::map<MenuTag, Menu*> tagged_;

    qsizetype effectPos_ = 0;
    qsizetype repairPos_ = 0;
    qsizetype applicPos_ = 3;
    qsizetype toolsPos_ = 7;
    bool hasGen_ = false;
    bool hasRepair_ = false;
};
