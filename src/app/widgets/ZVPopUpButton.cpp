#include "app/widgets/ZVPopUpButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ZVPopUpButton::ZVPopUpButton(QWidget* parent)
    : QToolButton(parent)
{
    hold_.setSingleShot(true);
    hold_.setInterval(holdMilliseconds);
    connect(&hold_, &QTimer::timeout, this, [this] {
        tracking_ = false;
        showMenu();
    });
    // From the keyboard it is clicked as any button.
    connect(this, &QToolButton::clicked, this, &ZVPopUpButton::action);
}

void ZVPopUpButton::showMenu()
{
    setDown(false);
    if (popUpMenu_)
        popUpMenu_->popup(mapToGlobal(QPoint(0, height())));
}

void ZVPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    tracking_ = true;
    setDown(true);
    hold_.start();
}

void ZVPopUpButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_)
        return;
    // Any movement before the time is up means a click, never the menu.
    hold_.stop();
    setDown(rect().contains(event->position().toPoint()));
}

void ZVPopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    hold_.stop();
    if (!tracking_ || event->button() != Qt::LeftButton)
        return;
    tracking_ = false;
    setDown(false);
    if (rect().contains(event->position().toPoint()))
        emit action();
}

void ZVPopUpButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    // A small arrow in the corner says that there is a menu.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = height() / 32.0;
    QPainterPath arrow;
    arrow.moveTo(width() - 9 * s, height() - 7 * s);
    arrow.lineTo(width() - 3 * s, height() - 7 * s);
    arrow.lineTo(width() - 6 * s, height() - 3 * s);
    arrow.closeSubpath();
    painter.fillPath(arrow, palette().color(QPalette::ButtonText));
}
