#include "app/widgets/ToolButtons.h"

#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"

ZVImageButton::ZVImageButton(const QString& icon, const QString& toolTip, QWidget* parent)
    : QToolButton(parent)
{
    setImage(icon);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(localized(toolTip));
    setAccessibleName(localized(toolTip));
}

void ZVImageButton::setImage(const QString& icon)
{
    setIcon(icon.isEmpty() ? QIcon() : tintedIcon(icon));
}

ZVMenuButton::ZVMenuButton(const QString& toolTip, QWidget* parent)
    : ZVImageButton("plus", toolTip, parent)
{
    setPopupMode(InstantPopup);
}

ZVArrowButton::ZVArrowButton(const QString& toolTip, QWidget* parent)
    : ZVImageButton("up-down", toolTip, parent)
{
    setPopupMode(InstantPopup);
}

void makeContinuous(QAbstractButton& button, double delaySeconds, double intervalSeconds)
{
    button.setAutoRepeat(true);
    button.setAutoRepeatDelay(qRound(delaySeconds * 1000));
    button.setAutoRepeatInterval(qRound(intervalSeconds * 1000));
}
