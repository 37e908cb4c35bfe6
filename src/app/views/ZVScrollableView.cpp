#include "app/views/ZVScrollableView.h"

#include "framework/ui/ZVKorvaneController.h"

#include <QPainter>

ZVScrollableView::ZVScrollableView(QWidget* parent)
    : ZVView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZVScrollableView::setRate(double rate)
{
    rate_ = rate;
    update();
}

void ZVScrollableView::setZoomLevel(double zoom)
{
    zoomLevel_ = zoom;
    update();
}

void ZVScrollableView::setOffset(double offset)
{
    offset_ = offset;
    update();
}

void ZVScrollableView::setZoomLevelAndOffset(double zoom, double offset)
{
    setZoomLevel(zoom);
    setOffset(offset);
}

void ZVShadedScrollableView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShade(painter);
}

void ZVShadedScrollableView::drawShade(QPainter& painter) const
{
    const QRect bounds = rect();
    if (ZVKorvaneController::isDark()) {
        painter.fillRect(bounds, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
        painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
        return;
    }
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, QColor::fromRgbF(0.87f, 0.87f, 0.87f));
    gradient.setColorAt(1, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    painter.fillRect(bounds, gradient);
    painter.fillRect(QRect(0, 0, width(), 1), palette().mid());
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette().mid());
}

ZVTrackListView::ZVTrackListView(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    layout_->addStretch(1);
}

void ZVTrackListView::insertTrackView(int index, QWidget* view)
{
    layout_->insertWidget(std::clamp(index, 0, layout_->count() - 1), view);
}

void ZVTrackListView::removeTrackView(QWidget* view)
{
    layout_->removeWidget(view);
}
