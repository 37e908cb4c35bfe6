#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QMenu;
class QPoint;
class QToolBar;

/// Which items a customisable toolbar shows, and in what order: the person's choice, kept in the
/// settings under `key`, or `defaultItems` until there is one. Main thread.
struct ToolbarChoice {
    struct Offer {
        const char* identifier;
        /// A key of the string table.
        QString title;
    };

    const char* key;
    QStringList defaultItems;
    /// In the order in which the menu offers them.
    std::vector<Offer> offered;

    QStringList chosen() const;
    void choose(const QStringList& items) const;

    /// Marks the actions that `bar` gained since it had `actionsBefore` as the chosen item at `place`, so
    /// that the menu can move the item it is opened on.
    static void tag(QToolBar& bar, qsizetype actionsBefore, int place);

    /// Fills a context menu opened on `bar` at `at` (in the bar's coordinates): each item to show or hide,
    /// moving the item under the pointer, and going back to the default set. `rebuild` runs after a change.
    void fillMenu(QMenu& menu, QToolBar& bar, const QPoint& at, const std::function<void()>& rebuild) const;
};
