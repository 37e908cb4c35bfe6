#include "app/widgets/ZVValueDisplayer.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

/// On a ground of its own, since it has to be read over anything.
class FloatingLabel final : public QLabel {
public:
    explicit FloatingLabel(QWidget* window)
        : QLabel(window)
    {
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(11);
        setFont(bold);
        setTextFormat(Qt::PlainText);
        setForegroundRole(QPalette::ToolTipText);
        setContentsMargins(5, 1, 5, 1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

private:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().toolTipBase());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ZVValueDisplayer::ZVValueDisplayer(QWidget* view)
    : view_(view)
    , label_(new FloatingLabel(view->window()))
{
}

ZVValueDisplayer::~ZVValueDisplayer()
{
    if (label_)
        fadeAway(label_, 100);
}

void ZVValueDisplayer::setValue(const QString& text)
{
    if (label_)
        label_->setText(text);
    place();
}

void ZVValueDisplayer::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    place();
}

void ZVValueDisplayer::setLocation(QPoint anchor)
{
    anchor_ = anchor;
    place();
}

void ZVValueDisplayer::place()
{
    if (!view_ || !label_)
        return;
    label_->adjustSize();
    const QWidget* window = label_->parentWidget();
    const QPoint anchor = window->mapFromGlobal(view_->mapToGlobal(anchor_));
    const QSize size = label_->size();
    const int lead = alignment_ & Qt::AlignRight  ? size.width()
                     : alignment_ & Qt::AlignLeft ? 0
                                                  : size.width() / 2;

    label_->move(std::max(0, std::min(anchor.x() - lead, window->width() - size.width())),
                 std::max(0, std::min(anchor.y() - size.height() / 2, window->height() - size.height())));
    label_->setVisible(!label_->text().isEmpty());
    label_->raise();
}

void fadeAway(QWidget* widget, int milliseconds)
{
    auto* effect = new QGraphicsOpacityEffect;
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setStartValue(0.9);
    fade->setEndValue(0.0);
    fade->setDuration(milliseconds);
    QObject::connect(fade, &QAbstractAnimation::finished, widget, &QObject::deleteLater);
    fade->start();
}
