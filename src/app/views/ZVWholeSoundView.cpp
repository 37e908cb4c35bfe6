#include "app/views/ZVWholeSoundView.h"

#include "app/views/MarkerColors.h"
#include "app/widgets/ZVNotificationView.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double half(double value)
{
    return std::round(value * 2) / 2;
}

QColor color(const char* key)
{
    return ZVKorvaneController::colorForKey(key);
}

/// The peak of each of `bars` bars across the first `length` frames of the sound: nothing for a sound
/// too short to draw. Any thread.
std::vector<float> overviewPeaks(const SoundData& sound, Frame length, int bars)
{
    if (sound.length() <= 1000 || length <= 0)
        return {};
    std::vector<float> peaks(static_cast<std::size_t>(bars));
    sound.retrieveSummary(0, length, 0, peaks);
    return peaks;
}

} // namespace

ZVWholeSoundView::ZVWholeSoundView(QWidget* parent)
    : QWidget(parent)
    , notification_(new ZVNotificationView(this, localized("Sound too short for display"), 7))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumHeight(24);
    setAccessibleName(tr("Overview of the whole sound"));
    notification_->setFontSize(13);
    QStringList keys;
    for (const char* key : {setting::backgroundColor, setting::waveformColor, setting::shadeColor,
                            setting::selectionColor, setting::selectedTrackColor})
        keys << key << QString(key) + setting::darkSuffix;
    defaults().observe(keys, this, [this] {
        if (!paused_)
            redrawWaves();
    });
}

ZVWholeSoundView::~ZVWholeSoundView()
{
    for (auto& list : connections_)
        for (auto& connection : list)
            disconnect(connection);
}

void ZVWholeSoundView::setController(ZVScrollableController* controller)
{
    disconnect(controllerConnection_);
    controller_ = controller;
    if (controller)
        controllerConnection_ =
            connect(controller, &ZVScrollableController::viewChanged, this, [this] { update(); });
    update();
}

void ZVWholeSoundView::setMarkers(ZVMarkerList* markers)
{
    disconnect(markersConnection_);
    markers_ = markers;
    if (markers)
        markersConnection_ = connect(markers, &ZVMarkerList::changed, this, [this] { update(); });
    update();
}

void ZVWholeSoundView::addTrack(const TrackPtr& track, int index)
{
    if (!track)
        return;
    index = std::clamp(index, 0, int(tracks_.size()));
    tracks_.insert(tracks_.begin() + index, track);
    waves_.insert(waves_.begin() + index, QPixmap());
    // Whatever moves a track or its gaps changes the picture, so all of it is drawn again.
    const auto refresh = [this] { changed(); };
    connections_.insert(connections_.begin() + index,
                        {connect(track.get(), &ZVTrack::offsetChanged, this, refresh),
                         connect(track.get(), &ZVTrack::gapsChanged, this, refresh),
                         connect(&track->sound(), &ZVSound::changed, this, refresh)});
    changed();
}

void ZVWholeSoundView::moveTrack(const TrackPtr& track, int index)
{
    const auto found = std::find(tracks_.begin(), tracks_.end(), track);
    if (found == tracks_.end())
        return;
    const auto from = std::size_t(found - tracks_.begin());
    const auto to = std::size_t(std::clamp(index, 0, int(tracks_.size()) - 1));
    auto connections = std::move(connections_[from]);
    connections_.erase(connections_.begin() + std::ptrdiff_t(from));
    connections_.insert(connections_.begin() + std::ptrdiff_t(to), std::move(connections));
    tracks_.erase(found);
    tracks_.insert(tracks_.begin() + std::ptrdiff_t(to), track);
    waves_.erase(waves_.begin() + std::ptrdiff_t(from));
    waves_.insert(waves_.begin() + std::ptrdiff_t(to), QPixmap());
    changed();
}

void ZVWholeSoundView::removeTrack(const TrackPtr& track)
{
    const auto found = std::find(tracks_.begin(), tracks_.end(), track);
    if (found == tracks_.end())
        return;
    const auto index = found - tracks_.begin();
    for (auto& connection : connections_[std::size_t(index)])
        disconnect(connection);
    connections_.erase(connections_.begin() + index);
    waves_.erase(waves_.begin() + index);
    peaks_.erase(track.get());
    tracks_.erase(found);
    changed();
}

Frame ZVWholeSoundView::docLength() const
{
    Frame length = 0;
    for (const auto& track : tracks_)
        length = std::max(length, track->offset() + track->sound().length());
    return length;
}

double ZVWholeSoundView::scale() const
{
    const Frame length = docLength();
    return length > 0 ? width() / double(length) : 0;
}

void ZVWholeSoundView::setPlayHead(Frame frame)
{
    if (frame == playHead_)
        return;
    const double s = scale();
    const auto oldX = int(double(playHead_) * s);
    const auto newX = int(double(frame) * s);
    playHead_ = frame;
    if (oldX != newX)
        update(QRect(std::min(oldX, newX) - 2, 0, std::abs(newX - oldX) + 4, height()));
}

void ZVWholeSoundView::setPaused(bool paused)
{
    paused_ = paused;
    if (!paused)
        changed();
}

void ZVWholeSoundView::changed()
{
    if (tracks_.empty())
        return;
    const bool tooShort = docLength() < shortestShown;
    notification_->setVisible(tooShort);
    if (tooShort != tooShort_) {
        tooShort_ = tooShort;
        if (tooShort) {
            if (controller_ && controller_->wholeViewShown()) {
                controller_->toggleWholeView();
                hidden_ = true;
            }
            emit this->tooShort();
        } else {
            if (hidden_ && controller_ && !controller_->wholeViewShown()) {
                controller_->toggleWholeView();
                hidden_ = false;
            }
            emit longEnoughAgain();
        }
    }
    redrawWaves();
}

QPixmap ZVWholeSoundView::trackPicture(const std::vector<float>& peaks, QSize size) const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(), size), color(setting::backgroundColor));
    painter.fillRect(QRectF(0, 0, size.width(), size.height() / 2.0), color(setting::shadeColor));
    if (peaks.empty())
        return picture;
    const auto bars = int(peaks.size());
    const double barWidth = double(size.width()) / bars;
    const double middle = size.height() / 2.0;
    const QColor ink = color(setting::waveformColor);
    for (int bar = 0; bar + 1 < bars; ++bar) {
        const double peak = std::clamp(double(peaks[std::size_t(bar)]), 0.0, 1.0);
        const double top = half(middle - peak * middle);
        painter.fillRect(
            QRectF(half(bar * barWidth), top, half(barWidth) + 0.5, half(2 * peak * middle) + 0.5), ink);
    }
    return picture;
}

void ZVWholeSoundView::redrawWaves()
{
    wavesStale_ = true;
    update();
}

void ZVWholeSoundView::drawWaves()
{
    if (paused_ || tracks_.empty() || width() < 2 || height() < 2)
        return;
    wavesStale_ = false;
    const Frame length = docLength();
    const int bars = std::max(2, width() * 2);
    // A track not summed yet, or at another width, is summed at once, so that a window opens whole.
    // After an edit the pictures of before stay for the few milliseconds that a worker takes: a sound
    // made of thousands of edits costs that much more to sum.
    const bool summed = std::ranges::all_of(tracks_, [&](const TrackPtr& track) {
        const auto found = peaks_.find(track.get());
        return found != peaks_.end() && (found->second.empty() || std::ssize(found->second) == bars);
    });
    if (summed)
        return summarizeAside(length, bars);
    summaryDrawn_ = ++summaryAsked_;
    for (const TrackPtr& track : tracks_)
        peaks_[track.get()] = overviewPeaks(track->sound().data(), length, bars);
    drawPictures();
}

void ZVWholeSoundView::summarizeAside(Frame length, int bars)
{
    std::vector<std::pair<const ZVTrack*, SoundData>> sounds;
    for (const TrackPtr& track : tracks_)
        sounds.emplace_back(track.get(), track->sound().data());
    async([self = QPointer(this), asked = ++summaryAsked_, sounds = std::move(sounds), length, bars] {
        std::vector<std::pair<const ZVTrack*, std::vector<float>>> summed;
        for (const auto& [track, sound] : sounds)
            summed.emplace_back(track, overviewPeaks(sound, length, bars));
        inMainAsync([self, asked, summed = std::move(summed)] {
            if (!self || asked <= self->summaryDrawn_ || self->paused_)
                return;
            self->summaryDrawn_ = asked;
            // Only for the tracks still shown: one removed meanwhile is gone from the map.
            for (const auto& [track, peaks] : summed)
                if (const auto found = self->peaks_.find(track); found != self->peaks_.end())
                    found->second = peaks;
            self->drawPictures();
            self->update();
        });
    });
    recompose();
}

void ZVWholeSoundView::drawPictures()
{
    if (tracks_.empty())
        return recompose();
    const QSize size(width(), height() / int(tracks_.size()));
    for (std::size_t index = 0; index < tracks_.size(); ++index) {
        const std::vector<float>& peaks = peaks_[tracks_[index].get()];
        waves_[index] = size.height() < 2 ? QPixmap() : trackPicture(peaks, size);
    }
    recompose();
}

void ZVWholeSoundView::recompose(const TrackPtr& dragged, const Gaps& draggedGaps)
{
    const qreal ratio = devicePixelRatioF();
    composed_ = QPixmap(size() * ratio);
    composed_.setDevicePixelRatio(ratio);
    composed_.fill(color(setting::backgroundColor));
    const Frame length = docLength();
    if (tracks_.empty() || length <= 0)
        return;
    QPainter painter(&composed_);
    const double band = double(height()) / double(tracks_.size());
    const QColor gapColor = ZVKorvaneController::isDark() ? palette().color(QPalette::Window)
                                                          : QColor::fromRgbF(0.75f, 0.75f, 0.75f, 0.6f);
    const QColor line = palette().color(QPalette::Mid);
    const double w = width();
    const auto stroke = [&](double x, double top) {
        painter.fillRect(QRectF(std::floor(x), top, 1, band), line);
    };

    for (std::size_t index = 0; index < tracks_.size(); ++index) {
        const ZVTrack& track = *tracks_[index];
        const double top = double(index) * band;
        const double start = double(track.offset() + track.extraOffset());
        const double x0 = start / double(length) * w;
        const double span = double(track.sound().length()) / double(length) * w;
        const QPixmap& wave = waves_[index];
        if (!wave.isNull())
            painter.drawPixmap(QRectF(x0, top, span, band), wave, QRectF(0, 0, span * ratio, wave.height()));
        if (start > 0) {
            painter.fillRect(QRectF(0, top, x0, band), gapColor);
            stroke(x0, top);
        }
        if (x0 + span < w - 0.5) {
            painter.fillRect(QRectF(x0 + span, top, w - x0 - span, band), gapColor);
            stroke(x0 + span, top);
        }
        for (const Gap& gap : tracks_[index] == dragged ? draggedGaps : track.gaps()) {
            const double gx = std::trunc((double(gap.pos) + start) / double(length) * w) + 0.5;
            const double gw = std::trunc(double(gap.length) / double(length) * w);
            painter.fillRect(QRectF(gx, top, gw, band), gapColor);
            stroke(gx, top);
            stroke(gx + gw, top);
        }
        if (index > 0)
            painter.fillRect(QRectF(0, std::floor(top), w, 1), line);
    }
}

QRectF ZVWholeSoundView::viewRect() const
{
    if (!controller_)
        return {};
    const Frame length = docLength();
    const double s = length < 11 ? 1 : width() / double(length);
    const double left = std::max(0.0, controller_->leftPos() * s);
    const double right = std::min(double(width()), controller_->rightPos() * s);
    return {half(left), 0, half(right - left), double(height())};
}

void ZVWholeSoundView::paintEvent(QPaintEvent*)
{
    if (wavesStale_)
        drawWaves();
    QPainter painter(this);
    if (composed_.size() != size() * devicePixelRatioF())
        recompose();
    painter.drawPixmap(0, 0, composed_);
    if (docLength() < shortestShown)
        return;

    const double s = scale();
    if (playHead_ > 0)
        painter.fillRect(QRectF(std::floor(double(playHead_) * s), 0, 1.5, height()),
                         color(setting::playbackColor));
    if (markers_)
        fillMarkerColumns(
            painter, markers_->markers(), height(),
            [s](const ZVMarker& marker) { return std::floor(double(marker.position) * s); },
            [](const ZVMarker& marker) { return markerColor(marker.colorIndex); });
    if (!controller_)
        return;

    const QRectF range = viewRect();
    QColor outside = ZVKorvaneController::colorForKey(setting::selectedTrackColor);
    // Outside the visible range the picture is veiled, not hidden.
    outside.setAlphaF(std::min(outside.alphaF(), 0.55f));
    painter.fillRect(QRectF(0, 0, range.left(), height()), outside);
    painter.fillRect(QRectF(range.right(), 0, width() - range.right(), height()), outside);
    QColor frame = color(setting::selectionColor);
    frame.setAlphaF(0.75);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame, 2));
    painter.drawRect(range.adjusted(1, 1, -1, -1));
}

void ZVWholeSoundView::resizeEvent(QResizeEvent*)
{
    redrawWaves();
}

void ZVWholeSoundView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window is laid out before it is shown, and then drawn whole at once: summed now, the
    // pictures are not part of that first paint.
    if (wavesStale_)
        drawWaves();
}

void ZVWholeSoundView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        redrawWaves();
    QWidget::changeEvent(event);
}

void ZVWholeSoundView::updateCursor(double x)
{
    const QRectF range = viewRect();
    if (std::abs(x - range.left()) < 2 || std::abs(x - range.right()) < 2)
        setCursor(Qt::SizeHorCursor);
    else if (x > range.left() + 2 && x < range.right() - 2)
        setCursor(moving_ == Drag::Move ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

void ZVWholeSoundView::mousePressEvent(QMouseEvent* event)
{
    const Frame length = docLength();
    if (!controller_ || length <= 0 || event->button() != Qt::LeftButton || width() <= 0)
        return;
    const double x = event->position().x();
    const QRectF range = viewRect();
    origMouse_ = x;
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        origPos_ = std::clamp(double(length) / width() * x, 0.0, double(length));
        moving_ = Drag::NewRange;
    } else if (x >= range.left() - 2 && x < range.left() + 2) {
        origPos_ = controller_->leftPos();
        moving_ = Drag::LeftEdge;
    } else if (x >= range.right() - 2 && x < range.right() + 2) {
        origPos_ = controller_->rightPos();
        moving_ = Drag::RightEdge;
    } else if (range.contains(QPointF(x, range.center().y()))) {
        origPos_ = controller_->leftPos();
        moving_ = Drag::Move;
        setCursor(Qt::ClosedHandCursor);
    } else {
        // The range jumps so that its centre is under the pointer, and follows it from there.
        origMouse_ = range.center().x();
        double left = std::max(0.0, (x - origMouse_) * double(length) / width() + controller_->leftPos());
        if (left + controller_->viewWidth() > double(length))
            left = std::max(0.0, double(length) - controller_->viewWidth());
        controller_->scrollTo(left);
        origPos_ = controller_->leftPos();
        origMouse_ = x;
        moving_ = Drag::Move;
    }
}

void ZVWholeSoundView::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    const Frame length = docLength();
    if (moving_ == Drag::None || !controller_ || length <= 0) {
        updateCursor(x);
        return;
    }
    const double frames = std::trunc((x - origMouse_) * double(length) / width());
    const double minimum = width();
    switch (moving_) {
    case Drag::Move: {
        double left = origPos_ + frames;
        if (left < 1)
            left = 0;
        if (left + controller_->viewWidth() > double(length))
            left = std::max(0.0, double(length) - controller_->viewWidth());
        controller_->scrollTo(left);
        break;
    }
    case Drag::LeftEdge: {
        double left = origPos_ + frames;
        if (left < 1)
            left = 0;
        left = std::min(left, controller_->rightPos() - minimum);
        controller_->scrollToRange(left, controller_->rightPos());
        break;
    }
    case Drag::RightEdge: {
        double right = std::max(origPos_ + frames, controller_->leftPos() + minimum);
        right = std::min(right, double(length));
        controller_->scrollToRange(controller_->leftPos(), right);
        break;
    }
    case Drag::NewRange: {
        double at = std::min(std::trunc(x * double(length) / width()), double(length));
        if (at < 1)
            at = 0;
        if (at != origPos_)
            controller_->scrollToRange(std::min(origPos_, at), std::max(origPos_, at));
        break;
    }
    case Drag::None: break;
    }
}

void ZVWholeSoundView::mouseReleaseEvent(QMouseEvent* event)
{
    moving_ = Drag::None;
    updateCursor(event->position().x());
}

void ZVWholeSoundView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(localized("Move to Selection"), this, &ZVWholeSoundView::moveToSelectionRequested);
    menu.exec(event->globalPos());
}
