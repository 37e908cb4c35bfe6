#include "framework/ui/Buttons.h"

#include "framework/ui/Icons.h"

#include <QPainter>

ZVWhiteButton::ZVWhiteButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

ZVHoverButton::ZVHoverButton(const QString& iconFamily, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // A click must not take the keyboard away from the sound.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(28, 28);
    setIconFamily(iconFamily, title);
}

void ZVHoverButton::setIconFamily(const QString& name, const QString& title)
{
    if (name == imageIcon_)
        return;
    imageIcon_ = name;
    setIcon(tintedIcon(name));
    setToolTip(title);
    setAccessibleName(title);
}

void ZVHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (isEnabled()) {
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(isDown() ? 0.24f : underMouse() ? 0.11f : 0);
        const bool showsFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
        painter.setPen(showsFocus ? QPen(palette().highlight(), 1.5) : QPen(Qt::NoPen));
        painter.setBrush(shade);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    painter.setOpacity(isEnabled() ? 1 : 0.4);
    icon().paint(&painter, rect().adjusted(4, 4, -4, -4));
}
