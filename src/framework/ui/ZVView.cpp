#include "framework/ui/ZVView.h"

#include <QEvent>
#include <QPainter>

bool ZVView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        changeKeyStatus();
    return QWidget::event(event);
}

ZVWindowBackground::ZVWindowBackground(int statusBarHeight, QWidget* parent)
    : ZVView(parent)
    , statusBarHeight_(statusBarHeight)
{
}

void ZVWindowBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());

    const QRect band(0, height() - statusBarHeight_, width(), statusBarHeight_);
    if (isActiveWindow())
        painter.fillRect(band, faintTextColor(*this, 0.06f));
    painter.fillRect(QRect(band.topLeft(), QSize(width(), 1)), faintTextColor(*this, 0.14f));
}

QColor faintTextColor(const QWidget& widget, float opacity)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}
