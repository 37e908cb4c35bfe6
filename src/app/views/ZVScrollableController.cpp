#include "app/views/ZVScrollableController.h"

#include "app/views/ZVScrollableView.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

/// The scroll bar counts in these steps, since it knows only integers.
constexpr int scrollerSteps = 100000;

} // namespace

ZVScrollableController::ZVScrollableController(QObject* parent)
    : QObject(parent)
{
}

ZVScrollableController::~ZVScrollableController()
{
    if (content_)
        content_->removeEventFilter(this);
}

void ZVScrollableController::setScroller(QScrollBar* scroller)
{
    if (scroller_)
        disconnect(scroller_, nullptr, this, nullptr);
    scroller_ = scroller;
    if (scroller) {
        scroller->setRange(0, scrollerSteps);
        connect(scroller, &QScrollBar::actionTriggered, this, &ZVScrollableController::scrollerMoved);
    }
    computeLength();
}

QScrollBar* ZVScrollableController::scroller() const
{
    return scroller_;
}

void ZVScrollableController::setContentWidget(QWidget* content)
{
    if (content_)
        content_->removeEventFilter(this);
    content_ = content;
    if (content)
        content->installEventFilter(this);
    computeLength();
}

bool ZVScrollableController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize)
        computeLength();
    return false;
}

void ZVScrollableController::addView(ZVScrollableTarget* view)
{
    if (view)
        views_.push_back(view);
}

void ZVScrollableController::removeView(ZVScrollableTarget* view)
{
    std::erase(views_, view);
    std::erase_if(offsets_, [&](const ViewOffset& entry) { return entry.view == view; });
}

void ZVScrollableController::setOffsetForView(float points, ZVScrollableTarget* view)
{
    for (auto& entry : offsets_)
        if (entry.view == view) {
            entry.points = points;
            return;
        }
    offsets_.push_back({view, points});
}

float ZVScrollableController::offsetForView(ZVScrollableTarget* view) const
{
    for (const auto& entry : offsets_)
        if (entry.view == view)
            return entry.points;
    return 0;
}

void ZVScrollableController::setUnusedSpace(float points)
{
    unusedSpace_ = points;
    computeLength();
}

void ZVScrollableController::setLength(double frames)
{
    realLength_ = std::isfinite(frames) ? std::max(0.0, frames) : 0;
    computeLength();
}

double ZVScrollableController::contentWidth() const
{
    return content_ ? std::max(0.0, double(content_->width()) - unusedSpace_) : 0;
}

void ZVScrollableController::computeLength()
{
    length_ = realLength_;
    display_ = std::floor(contentWidth() * zoom_ + 0.5);
    if (offset_ + display_ > length_)
        length_ = offset_ + display_;
    if (!scroller_)
        return;

    const QSignalBlocker blocker(scroller_.data());
    scroller_->setEnabled(display_ != length_);
    const double value = length_ > display_ ? offset_ / (length_ - display_) : 1.0;
    const double proportion = length_ > 0 ? display_ / length_ : 1.0;
    // The knob's size is the page's share of the whole range.
    const int page = int(std::clamp(proportion / std::max(1e-9, 1 - proportion), 0.0, 1e4) * scrollerSteps);
    scroller_->setPageStep(std::max(1, page));
    scroller_->setSingleStep(std::max(1, page / 10));
    scroller_->setValue(int(std::lround(value * scrollerSteps)));
}

void ZVScrollableController::scrollTo(double frame, double level)
{
    const double zoom = levelFor(level);
    offset_ = std::isfinite(frame) ? std::max(0.0, frame) : 0;

    bool zoomChanged = !isAwake_;
    isAwake_ = true;
    // A zoom that is no number, or none at all, would make every mapping meaningless.
    if (std::isfinite(zoom) && zoom > 0 && zoom != zoom_) {
        zoom_ = zoom <= minZoom_ ? minZoom_ : zoom;
        zoomChanged = true;
    }

    for (ZVScrollableTarget* view : views_) {
        const double viewOffset = std::trunc(offset_ - offsetForView(view) * zoom_);
        if (zoomChanged)
            view->setZoomLevelAndOffset(zoom_, viewOffset);
        else
            view->setOffset(viewOffset);
    }
    computeLength();
    if (zoomChanged)
        emit this->zoomChanged(zoom_);
    emit viewChanged();
}

void ZVScrollableController::scrollToRange(double left, double right)
{
    const double width = contentWidth();
    if (width <= 0 || !(right > left))
        return;
    scrollTo(left, std::max(minZoom_, (right - left) / width));
}

void ZVScrollableController::scrollBy(double points)
{
    const double frames = points * zoom_;
    double target = std::max(offset_ - frames, 0.0);
    if (target > length_ - display_)
        target = std::max(0.0, length_ - display_);
    scrollTo(target);
}

void ZVScrollableController::setZoomLevel(double level)
{
    if (std::abs(level - 1) < 0.01)
        level = 1;
    const double zoom = levelFor(level);
    if (zoom_ <= 0 || !std::isfinite(zoom) || zoom <= 0)
        return;
    const double centre = std::trunc(offset_ + display_ * 0.5);
    scrollTo(centre - std::trunc(zoom / zoom_ * (centre - offset_)), zoom);
}

void ZVScrollableController::zoomIn()
{
    setZoomLevel(zoom_ / 1.7);
}

void ZVScrollableController::zoomOut()
{
    setZoomLevel(zoom_ * 1.7);
}

void ZVScrollableController::magnifyBy(float amount, double pointerX)
{
    float candidate = float(std::exp(-amount) * zoom_);
    candidate = std::min(std::max(candidate, float(minZoom_)), 1e10f);
    setWheelZoomLevel(candidate, pointerX);
}

void ZVScrollableController::magnifyWithWheel(const QWheelEvent& event)
{
    magnifyWithWheel(event, event.position().x());
}

void ZVScrollableController::magnifyWithWheel(const QWheelEvent& event, double pointerX)
{
    // A notched wheel reports 120 a notch, where a touchpad reports pixels.
    const bool notched = event.pixelDelta().isNull();
    const float delta = notched ? float(event.angleDelta().y()) / 120 : float(event.pixelDelta().y());
    magnifyBy(delta / 100 * (notched ? 15 : 1), pointerX);
}

void ZVScrollableController::magnifyWithPinch(const QNativeGestureEvent& event)
{
    magnifyBy(float(event.value()), event.position().x());
}

void ZVScrollableController::scrollWheel(const QWheelEvent& event)
{
    const bool notched = event.pixelDelta().isNull();
    QPoint delta = notched ? event.angleDelta() / 120 : event.pixelDelta();
    // Shift turns a plain wheel sideways.
    if (event.modifiers().testFlag(Qt::ShiftModifier) && delta.x() == 0)
        delta = {delta.y(), 0};
    const float dx = float(delta.x()) * (notched ? 15 : 1);
    if (dx != 0)
        scrollBy(dx);
}

void ZVScrollableController::scrollerMoved(int action)
{
    switch (action) {
    case QAbstractSlider::SliderPageStepSub: scrollBy(0.8 * display_ / zoom_); break;
    case QAbstractSlider::SliderPageStepAdd: scrollBy(-0.8 * display_ / zoom_); break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub: {
        const double value = double(scroller_->sliderPosition()) / scrollerSteps;
        scrollTo(std::floor((length_ - display_) * value + 0.5));
        break;
    }
    default: break;
    }
    computeLength();
}
