#include "app/window/ToolbarChoice.h"

#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

constexpr auto itemProperty = "toolbarItem";

} // namespace

QStringList ToolbarChoice::chosen() const
{
    const QVariant stored = defaults().value(key);
    return stored.isValid() ? stored.toStringList() : defaultItems;
}

void ToolbarChoice::choose(const QStringList& items) const
{
    defaults().setValue(key, items);
}

void ToolbarChoice::tag(QToolBar& bar, qsizetype actionsBefore, int place)
{
    const QList<QAction*> actions = bar.actions();
    for (qsizetype index = actionsBefore; index < actions.size(); ++index)
        actions[index]->setProperty(itemProperty, place);
}

void ToolbarChoice::fillMenu(QMenu& menu, QToolBar& bar, const QPoint& at,
                             const std::function<void()>& rebuild) const
{
    const QStringList items = chosen();
    for (const Offer& offer : offered) {
        QAction* entry = menu.addAction(localized(offer.title));
        entry->setCheckable(true);
        entry->setChecked(items.contains(offer.identifier));
        QObject::connect(entry, &QAction::toggled, &bar, [=, choice = *this](bool on) {
            QStringList changed = items;
            on ? changed.append(offer.identifier) : void(changed.removeAll(offer.identifier));
            choice.choose(changed);
            rebuild();
        });
    }

    // The item under the pointer moves one place along the bar.
    const QAction* under = bar.actionAt(at);
    const QVariant place = under ? under->property(itemProperty) : QVariant();
    const int index = place.isValid() ? place.toInt() : -1;
    if (index >= 0 && index < items.size()) {
        menu.addSeparator();
        const auto addMove = [&](const char* title, int step) {
            QAction* entry = menu.addAction(localized(title));
            entry->setEnabled(index + step >= 0 && index + step < items.size());
            QObject::connect(entry, &QAction::triggered, &bar, [=, choice = *this] {
                QStringList changed = items;
                changed.move(index, index + step);
                choice.choose(changed);
                rebuild();
            });
        };
        addMove("Move Left", -1);
        addMove("Move Right", 1);
    }

    menu.addSeparator();
    QObject::connect(menu.addAction(localized("Use Default Set")), &QAction::triggered, &bar, [=, key = key] {
        defaults().remove(key);
        rebuild();
    });
}
