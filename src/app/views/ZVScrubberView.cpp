#include "app/views/ZVScrubberView.h"

#include "framework/core/Strings.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

std::vector<float> scrubberBars(const Tracks& tracks, Frame length, int count)
{
    std::vector<float> bars(std::size_t(std::max(0, count)), 0.0f);
    if (count <= 0 || length <= 0)
        return bars;
    std::vector<float> scratch(bars.size());
    for (const TrackPtr& track : tracks) {
        const Frame start =
            std::clamp<Frame>(Frame(double(track->offset()) * count / double(length)), 0, count);
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        if (start < count && length > track->offset())
            track->sound().data().retrieveSummary(0, length - track->offset(), 0,
                                                  std::span(scratch).subspan(std::size_t(start)));
        for (std::size_t i = 0; i < bars.size(); ++i)
            bars[i] += scratch[i];
    }
    float loudest = 0;
    for (const float bar : bars)
        loudest = std::max(loudest, std::abs(bar));
    if (loudest <= 0)
        return bars;
    const float scale = loudest >= 0.25f ? 1 / loudest : 1 / (2 * loudest * loudest + 0.125f);
    for (float& bar : bars)
        bar *= scale;
    return bars;
}

ZVScrubberView::ZVScrubberView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(30);
    setMinimumWidth(120);
    setAccessibleName(localized("Scrubber"));
    setToolTip(localized("Scrubber"));
}

void ZVScrubberView::setSource(std::function<std::vector<float>(int)> source)
{
    source_ = std::move(source);
    reloadData();
}

int ZVScrubberView::barCount() const
{
    return std::max(0, int((width() - 4) * 0.5));
}

void ZVScrubberView::reloadData()
{
    // Taken when next painted: a hidden strip walks no sound, and the changes of one edit cost one walk.
    stale_ = true;
    update();
}

void ZVScrubberView::setPosition(float position)
{
    if (position == position_)
        return;
    position_ = position;
    update();
}

void ZVScrubberView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reloadData();
}

void ZVScrubberView::paintEvent(QPaintEvent*)
{
    if (stale_) {
        stale_ = false;
        bars_ = source_ ? source_(barCount()) : std::vector<float>();
    }
    QPainter painter(this);
    const double h = height();
    const QColor ground = QColor::fromRgbF(0.21f, 0.21f, 0.21f);
    const QColor wave = QColor(Qt::lightGray);
    for (int k = 0; k < barCount(); ++k) {
        const double x = 2.0 * k + 2;
        painter.fillRect(QRectF(x, h - 27, 1.5, 24), ground);
        const float v = k < int(bars_.size()) ? std::clamp(bars_[std::size_t(k)], 0.0f, 1.0f) : 0.0f;
        painter.fillRect(QRectF(x, h - 15 - 12 * v, 1.5, 24 * v), wave);
    }
    if (position_ >= 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const double x = float((width() - 3) * position_ + 1.5) - 1.5;
        painter.drawRoundedRect(QRectF(x, h - 30, 3, 30), 1.5, 1.5);
    }
}

void ZVScrubberView::touch(double x)
{
    const float p = std::clamp(float((x - 2) / std::max(1, width() - 4)), 0.0f, 1.0f);
    setPosition(p);
    emit movedToPosition(p);
}

void ZVScrubberView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        touch(event->position().x());
}

void ZVScrubberView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        touch(event->position().x());
}
