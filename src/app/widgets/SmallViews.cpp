#include "app/widgets/SmallViews.h"

#include "framework/core/SettingKeys.h"
#include "framework/ui/ZVKorvaneController.h"

#include <QPainter>

ZVSeparatorView::ZVSeparatorView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZVSeparatorView::paintEvent(QPaintEvent*)
{
    const QColor color = ZVKorvaneController::colorForKey(setting::insertionColor);
    const QRectF bounds = rect();
    const double middle = bounds.height() / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, middle - 1.5, bounds.width(), 3), color);
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawPolygon(QPolygonF({{middle, middle}, bounds.topLeft(), bounds.bottomLeft()}));
    painter.drawPolygon(
        QPolygonF({{bounds.width() - middle, middle}, bounds.topRight(), bounds.bottomRight()}));
}

void ZVTrackBackgroundView::setCurrent(bool current)
{
    current_ = current;
    update();
}

void ZVTrackBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (current_) {
        QColor accent = palette().color(isActiveWindow() ? QPalette::Highlight : QPalette::PlaceholderText);
        painter.fillRect(0, 0, 3, height(), accent);
        accent.setAlphaF(0.14f);
        painter.fillRect(rect(), accent);
    }
    painter.fillRect(0, height() - 1, width(), 1, faintTextColor(*this, 0.15f));
}
