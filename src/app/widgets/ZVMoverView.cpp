#include "app/widgets/ZVMoverView.h"

#include "framework/core/Strings.h"

#include <QMouseEvent>
#include <QPainter>

ZVMoverView::ZVMoverView(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(16);
    setMouseTracking(true);
    setAccessibleName(localized("Overview height"));
    setToolTip(localized("Drag to change the height of the overview"));
}

void ZVMoverView::mousePressEvent(QMouseEvent* event)
{
    previousLocation_ = event->globalPosition().toPoint().y();
    oldSize_ = previousSize_ = height();
}

void ZVMoverView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        // The grip is the square at the foot.
        const bool overGrip = event->position().y() >= height() - width();
        overGrip ? setCursor(Qt::SizeVerCursor) : unsetCursor();
        return;
    }
    const int size =
        std::clamp(oldSize_ + event->globalPosition().toPoint().y() - previousLocation_, 70, 200);
    if (size != std::exchange(previousSize_, size))
        emit resizeTo(size);
}

void ZVMoverView::paintEvent(QPaintEvent*)
{
    constexpr int gripHeight = 12;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.fillRect(0, 0, 1, height(), palette().mid());
    for (const int rise : {5, 8, 11})
        painter.fillRect(width() / 2 - 4, height() - rise, 8, 1, palette().placeholderText());

    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(10);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.translate(width(), 0);
    painter.rotate(90);
    painter.drawText(QRect(0, 0, height() - gripHeight, width()), Qt::AlignCenter, localized("Tracks"));
}
