#include "app/shell/MenuBar.h"

#include "framework/core/Strings.h"

#include <QActionEvent>
#include <QMainWindow>
#include <QMenuBar>

namespace {

constexpr auto atEnd = std::numeric_limits<qsizetype>::max();

} // namespace

Menu::Menu(const QString& title, QWidget* parent)
    : QMenu(localized(title), parent)
{
    menuAction()->setVisible(false);
}

void Menu::add(const Command& command)
{
    addCommand(this, command);
}

Menu& Menu::addSubmenu(const QString& title)
{
    auto* submenu = new Menu(title, this);
    addMenu(submenu);
    return *submenu;
}

void Menu::actionEvent(QActionEvent* event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        event->action()->setShortcutContext(Qt::ApplicationShortcut);
    menuAction()->setVisible(!isEmpty());
}

Menu& MenuBar::addMenu(MenuTag tag, const QString& title)
{
    tagged_[tag] = menus_.emplace_back(new Menu(title, &owner_));
    return *menus_.back();
}

Menu* MenuBar::menuForTag(MenuTag tag) const
{
    const auto found = tagged_.find(tag);
    return found == tagged_.end() ? nullptr : found->second;
}

void MenuBar::markInsertionPoints()
{
    if (const Menu* effects = menuForTag(MenuTag::Effects))
        effectPos_ = repairPos_ = effects->actions().size();

    // Quit and its separator stay last.
    if (const Menu* application = menuForTag(MenuTag::Application))
        applicPos_ = std::min(applicPos_, std::max<qsizetype>(application->actions().size() - 2, 0));
}

MenuBar::Slot MenuBar::slotAt(MenuTag tag, qsizetype index) const
{
    Menu* menu = menuForTag(tag);
    return {menu, menu ? menu->actions().value(index) : nullptr};
}

MenuBar::Slot MenuBar::takeSlot(MenuPlace place)
{
    const auto separateAt = [this](qsizetype index) {
        if (const auto [menu, before] = slotAt(MenuTag::Effects, index); menu)
            menu->insertSeparator(before);
    };

    switch (place) {
    case MenuPlace::Effects: ++repairPos_; return slotAt(MenuTag::Effects, effectPos_++);
    case MenuPlace::Repair:
        if (!std::exchange(hasRepair_, true))
            separateAt(repairPos_++);
        return slotAt(MenuTag::Effects, repairPos_++);
    case MenuPlace::Generators:
        if (!std::exchange(hasGen_, true))
            separateAt(atEnd);
        return slotAt(MenuTag::Effects, atEnd);
    case MenuPlace::Application: return slotAt(MenuTag::Application, applicPos_++);
    case MenuPlace::Tools: return slotAt(MenuTag::Tools, toolsPos_++);
    case MenuPlace::Analyze: return slotAt(MenuTag::Analyze, atEnd);
    case MenuPlace::Selection: return slotAt(MenuTag::Selection, atEnd);
    }
    return {};
}

void MenuBar::createMenuItem(MenuPlace place, const Command& command)
{
    if (const auto [menu, before] = takeSlot(place); menu)
        addCommand(menu, command, nullptr, before);
}

QMenu* MenuBar::createSubmenu(MenuPlace place, const QString& title)
{
    // A plain menu, which shows even while empty: its plug may fill it only as it opens.
    auto* submenu = new QMenu(title, &owner_);
    if (const auto [menu, before] = takeSlot(place); menu)
        menu->insertMenu(before, submenu);
    return submenu;
}

void MenuBar::attachTo(QMainWindow& window) const
{
    QMenuBar* bar = window.menuBar();
    // Its right-click would otherwise offer to hide the window's toolbars.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (Menu* menu : menus_)
        bar->addMenu(menu);
}
