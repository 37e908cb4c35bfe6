#include "app/support/ToolButtons.h"

#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"

#include <QAction>

ZVImageButton::ZVImageButton(const QString& icon, const QString& toolTip, QWidget* parent)
    : QToolButton(parent)
{
    setImage(icon);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setPopupMode(InstantPopup);
    setToolTip(localized(toolTip));
    setAccessibleName(localized(toolTip));
}

void ZVImageButton::setImage(const QString& icon)
{
    setIcon(tintedIcon(icon));
}

void ZVImageView::setContinuous(double delaySeconds, double intervalSeconds)
{
    setAutoRepeat(true);
    setAutoRepeatDelay(qRound(delaySeconds * 1000));
    setAutoRepeatInterval(qRound(intervalSeconds * 1000));
}

ZVMenuButton::ZVMenuButton(const QString& toolTip, QWidget* parent)
    : ZVImageButton("plus", toolTip, parent)
{
}

ZVArrowButton::ZVArrowButton(const QString& toolTip, QWidget* parent)
    : ZVImageButton("up-down", toolTip, parent)
{
}

ZVToolbarItem::ZVToolbarItem(const Command& command, const QString& toolTip, QWidget* parent)
    : QToolButton(parent)
{
    QAction* action = createCommandAction(command, this);
    action->setToolTip(localized(toolTip));
    setDefaultAction(action);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setIconSize({24, 24});
}

void ZVToolbarItem::setImage(const QString& icon)
{
    defaultAction()->setIcon(tintedIcon(icon));
}
