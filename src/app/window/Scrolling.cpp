// The window's one zoom and offset, which every view follows, the vertical magnification of the
// waveforms, and following playback. The arithmetic is in Zoom.cpp.

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVMarkerView.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVSoundView.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ZVScrollView.h"
#include "app/window/WindowScroller.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <QSlider>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr auto zoomInsertionKey = "ZVZoomInsertion";
constexpr auto displayFollowsZoomKey = "ZVDisplayFollowsZoom";
constexpr auto continuousScrollingKey = "ZVContinuousScrolling";
constexpr auto magnificationKey = "ZVSoundViewMagnification";

} // namespace

void ZVSoundWindowController::connectScrolling()
{
    scrollable_->setScroller(scroller_);
    scrollable_->setContentWidget(scrollView_->viewport());
    // The wheel zooms with Ctrl, or without it where the setting says so; a pinch zooms.
    connect(scrollView_, &ZVScrollView::magnifyWithWheel, scrollable_,
            qOverload<const QWheelEvent&>(&ZVScrollableController::magnifyWithWheel));
    connect(scrollView_, &ZVScrollView::magnifyWithPinch, scrollable_,
            &ZVScrollableController::magnifyWithPinch);
    connect(scrollView_, &ZVScrollView::scrollWheel, scrollable_, &ZVScrollableController::scrollWheel);
    scrollable_->keepInStep(ruler_);
    scrollable_->keepInStep(markerStrip_);
}

double ZVSoundWindowController::viewWidth() const
{
    return scrollView_->viewport()->width();
}

double ZVSoundWindowController::display() const
{
    return zoom::display(viewWidth(), zoom_);
}

void ZVSoundWindowController::computeLength()
{
    length_ = document_.length();
    scrollable_->setLength(double(length_));
}

void ZVSoundWindowController::scrollTo(double first, double zoom)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    const double offset = zoom::clampedOffset(first, zoomed, document_.length(), viewWidth());
    if (std::abs(offset - offset_) < 1e-6 && std::abs(zoomed / zoom_ - 1) < 1e-10)
        return;
    offset_ = offset;
    zoom_ = zoomed;
    if (zoomSlider_) {
        const QSignalBlocker quiet(zoomSlider_);
        zoomSlider_->setValue(int(std::log(zoom_) * 100));
    }
    scrollable_->apply(offset_, zoom_);
    computeLength();
    emit soundViewChanged(zoom_, offset_);
}

void ZVSoundWindowController::scrollToRange(double first, double last)
{
    if (last > first && viewWidth() > 0)
        scrollTo(first, std::max(zoom::minZoom, (last - first) / viewWidth()));
}

void ZVSoundWindowController::setZoomLevel(double zoom)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    double anchor = offset_ + display() * 0.5;
    const Frame played = document_.playPosition();
    if (document_.isPlaying() && offset_ < played && played < offset_ + display()) {
        anchor = double(played);
    } else if (const TrackPtr track = document_.currentTrack()) {
        const double middle = double(track->sound().selection().center() + track->offset());
        if (offset_ <= middle && middle <= offset_ + display())
            anchor = middle;
    }
    if (zoom_ > 0)
        scrollTo(anchor - zoomed / zoom_ * (anchor - offset_), zoomed);
}

void ZVSoundWindowController::setWheelZoomLevel(double zoom, double pointerX)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    double anchor = zoom_ * pointerX + offset_;
    // With the setting, the wheel zooms about the caret while it is in view.
    if (const TrackPtr track = document_.currentTrack(); track && defaults().boolForKey(zoomInsertionKey)) {
        const double caret = double(track->sound().selection().center() + track->offset());
        const double at = (caret - offset_) / zoom_;
        if (at > 0 && at < viewWidth()) {
            anchor = caret;
            pointerX = at;
        }
    }
    if (pointerX >= 0 && pointerX < viewWidth() && anchor <= double(document_.length()))
        scrollTo(anchor - pointerX * zoomed, zoomed);
    else
        setZoomLevel(zoomed);
}

void ZVSoundWindowController::fitSoundToView()
{
    const auto whole = zoom::wholeSound(document_.length(), viewWidth());
    scrollTo(whole.offset, whole.zoom);
}

void ZVSoundWindowController::moveToSelection()
{
    const TrackPtr track = document_.currentTrack();
    if (!track)
        return;
    const ZVSoundSelection selection = track->sound().selection();
    const Frame k = track->offset();
    if (double(k + selection.start()) < offset_ + display() && double(k + selection.end()) > offset_)
        return;
    const Frame middle = k + selection.start() + selection.length() / 2;
    scrollTo(std::max(0.0, std::trunc(double(middle) - display() * 0.5)));
}

void ZVSoundWindowController::adjustViewFor(const ZVSoundSelection& selection, Frame offset)
{
    const double start = double(offset + selection.start());
    const bool overlaps = start < offset_ + display() && start + double(selection.length()) > offset_;
    if (display() > double(selection.length())) {
        if (!overlaps)
            scrollTo(start);
    } else {
        jumpTo(selection, offset);
    }
}

void ZVSoundWindowController::jumpTo(const ZVSoundSelection& selection, Frame offset)
{
    const auto view = zoom::toRange(offset + selection.start(), selection.length(), zoom_, viewWidth());
    scrollTo(view.offset, view.zoom);
}

void ZVSoundWindowController::followPlayback()
{
    const Frame now = document_.playPosition();
    if (now == playbackPos_)
        return;
    const Frame before = std::exchange(playbackPos_, now);
    if (!defaults().boolForKey(setting::displayFollowsPlayback, true)
        || zoom_ <= defaults().floatForKey(displayFollowsZoomKey, 0))
        return;
    const zoom::Follow view{offset_,
                            display(),
                            document_.length(),
                            zoom_,
                            defaults().boolForKey(continuousScrollingKey),
                            document_.loopPlayback()};
    if (const auto target = zoom::followPlayback(view, before, now, std::exchange(firstRound_, false)))
        scrollTo(*target);
}

void ZVSoundWindowController::setMagnification(float magnification)
{
    // The natural logarithm of the factor, which goes from 1 to 64.
    magnification_ = std::clamp(magnification, 0.0f, float(std::log(64.0)));
    defaults().setValue(magnificationKey, magnification_);
    for (const auto& [track, view] : trackViews_) {
        view->soundView()->setMagnification(std::exp(magnification_));
        view->soundView()->update();
    }
}

void ZVSoundWindowController::wheelEvent(QWheelEvent* event)
{
    // Over the ruler, the markers and the overview the wheel does as over the tracks.
    const QPoint delta = event->angleDelta();
    const bool zooming =
        defaults().boolForKey(setting::canZoomNew) != event->modifiers().testFlag(Qt::ControlModifier);
    if (zooming && std::abs(delta.y()) > std::abs(delta.x())) {
        scrollable_->magnifyWithWheel(
            *event, scrollView_->viewport()->mapFrom(this, event->position().toPoint()).x());
    } else if (delta.x() != 0 || event->modifiers() & Qt::ShiftModifier) {
        scrollable_->scrollWheel(*event);
    } else {
        QMainWindow::wheelEvent(event);
    }
}
