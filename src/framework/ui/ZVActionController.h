#pragma once

#include "framework/tasks/ZVInvocationContainer.h"
#include "framework/ui/Commands.h"
#include "framework/ui/ZVView.h"

class ZVLastActionsTable;

/// The actions palette: the last five actions, which the Repeat command draws on, and the favourites,
/// which are kept in the settings. Main thread.
class ZVActionController final : public ZVWindowBackground {
    Q_OBJECT

public:
    /// Made on first use, which must not come before the features have registered their actions.
    static ZVActionController& sharedInstance();

    /// Adds the palette's menu item and handles `command::lastAction`. The palette comes back, if it
    /// was open last time, once start-up has reached the event loop.
    static void loadPlug();

    ZVActionController();

    /// Records what was just done, under a localized name: `setAction(name, echo.with(settings))`.
    void setAction(const QString& name, const ZVInvocationContainer& invocation);

    /// Performs the action that was recorded last.
    void lastAction();
    CommandState validateLastAction() const;

    /// Action entries: the last actions from the oldest on, the favourites in the person's order.
    const QVariantList& actions() const;
    const QVariantList& favourites() const;
    static QString nameOf(const QVariant& entry);
    static bool canPerformAction(const QVariant& entry);
    /// Does nothing unless it can be performed now.
    static void performAction(const QVariant& entry);

    void addFavourite();
    void clearLastActions();
    void togglePalette();

private:
    void arrange();
    QLayout* makeButtons();
    void closeEvent(QCloseEvent* event) override;

    ZVLastActionsTable* table_;
    ZVLastActionsTable* favouriteTable_;
    QString lastName_;
    std::optional<ZVInvocationContainer> invocation_;
};
