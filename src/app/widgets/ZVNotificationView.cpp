#include "app/widgets/ZVNotificationView.h"

#include <QEvent>
#include <QPainter>

ZVNotificationView::ZVNotificationView(QWidget* owner, int inset)
    : QWidget(owner)
    , inset_(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFontSize(60);
    hide();
    followOwner();
    owner->installEventFilter(this);
}

ZVNotificationView::ZVNotificationView(QWidget* owner, const QString& message, int inset)
    : ZVNotificationView(owner, inset)
{
    setMessage(message);
}

void ZVNotificationView::setMessage(const QString& message)
{
    message_ = message;
    setAccessibleName(message);
    update();
}

void ZVNotificationView::setFontSize(int points)
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(points);
    setFont(bold);
}

bool ZVNotificationView::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        followOwner();
    return false;
}

void ZVNotificationView::followOwner()
{
    setGeometry(parentWidget()->rect().adjusted(inset_, inset_, -inset_, -inset_));
}

void ZVNotificationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.4f));
    const double radius = inset_ * 1.33;
    painter.drawRoundedRect(rect().adjusted(4, 4, -4, -4), radius, radius);

    constexpr int flags = Qt::AlignCenter | Qt::TextDontClip;
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.33f));
    painter.drawText(rect().translated(1, std::clamp(font().pixelSize() / 16, 1, 3)), flags, message_);
    painter.setPen(Qt::white);
    painter.drawText(rect(), flags, message_);
}
