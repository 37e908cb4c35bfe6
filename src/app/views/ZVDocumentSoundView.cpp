#include "app/views/ZVDocumentSoundView.h"

#include "app/views/HandEditing.h"
#include "app/views/MarkerColors.h"
#include "app/views/TrackViewHost.h"
#include "app/widgets/ZVValueDisplayer.h"
#include "framework/core/SettingKeys.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>

ZVDocumentSoundView::ZVDocumentSoundView(TrackViewHost& host, QWidget* parent)
    : ZVSoundView(parent)
    , host_(host)
{
    setMouseTracking(true);
    scrollTimer_.setInterval(30);
    connect(&scrollTimer_, &QTimer::timeout, this, [this] { autoScroll(); });
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(350);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        if (!selectionPress_)
            return;
        selectionPress_->held = true;
        setCursor(Qt::ClosedHandCursor);
    });
    defaults().observe({setting::showEnvelope, setting::showVolumes, setting::showMarkers,
                        setting::volumesColor, QString(setting::volumesColor) + setting::darkSuffix},
                       this, [this] {
                           highlightPoint_.reset();
                           redisplay();
                       });
}

ZVDocumentSoundView::~ZVDocumentSoundView() = default;

std::optional<EnvelopeType> ZVDocumentSoundView::shownEnvelope() const
{
    if (!defaults().boolForKey(setting::showVolumes, true))
        return std::nullopt;
    switch (defaults().intForKey(setting::showEnvelope)) {
    case 1: return EnvelopeType::Volume;
    case 2: return EnvelopeType::Panning;
    default: return std::nullopt;
    }
}

std::function<void(CollectedWaveform&)> ZVDocumentSoundView::collectionAdjustment() const
{
    const TrackPtr current = track();
    if (!current)
        return {};
    const Envelopes envelopes = current->envelopes();
    if (envelopes.isNeutral())
        return {};
    // Taken here, on the main thread: the worker reads its own copies while the person drags points.
    const double x0 = screenToPos(0);
    const double x1 = screenToPos(width());
    return [volumes = envelopes[EnvelopeType::Volume], pannings = envelopes[EnvelopeType::Panning], x0,
            x1](CollectedWaveform& into) {
        if (into.channels.empty())
            return;
        const std::size_t count = into.channels[0].size();
        const bool stereo = into.channels.size() == 2 && into.channels[1].size() == count;
        const double step = (std::trunc(x1) - x0) / double(count);
        const auto at = [&](const ZVVolumeList& list, double frame) {
            return list.volumeAt(Frame(std::max(0.0, std::trunc(frame))));
        };
        for (std::size_t k = 0; k < count; k += 5) {
            const double frame = x0 + double(k) * step;
            const float va = at(volumes, frame), vb = at(volumes, frame + 5 * step);
            const float pa = at(pannings, frame), pb = at(pannings, frame + 5 * step);
            for (std::size_t j = 0; j < 5 && k + j < count; ++j) {
                const float share = float(j) / 5;
                const float volume = va * (1 - share) + vb * share;
                if (!stereo) {
                    for (auto& values : into.channels)
                        if (k + j < values.size())
                            values[k + j] *= volume;
                    continue;
                }
                const auto [left, right] = hand::panGains(pa * (1 - share) + pb * share, volume);
                into.channels[0][k + j] *= left;
                into.channels[1][k + j] *= right;
            }
        }
    };
}

void ZVDocumentSoundView::drawClipsAndMarkers(QPainter& painter)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const Frame length = current->sound().length();
    // One outline around the whole sound; its ends are locked, so it has no handles.
    const double x0 = std::floor(std::max(posToScreen(0), -10.0) + 0.5) + 0.5;
    const double x1 = std::floor(std::min(posToScreen(double(length)), width() + 10.0) + 0.5) + 0.5;
    painter.save();
    if (x0 < x1 && x0 < width() && x1 > 0) {
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x0, 0.5, x1 - x0, height() - 1));
    }
    // A lock on every locked gap.
    const QColor lockColour = soundIsDark() ? palette().color(QPalette::WindowText) : QColor(Qt::darkGray);
    for (const Gap& gap : current->gaps()) {
        if (!gap.locked)
            continue;
        const double centre = posToScreen(double(gap.pos) + double(gap.length) / 2);
        if (centre < -20 || centre > width() + 20)
            continue;
        painter.setOpacity(0.5);
        painter.setPen(QPen(lockColour, 1.5));
        painter.setBrush(Qt::NoBrush);
        const QPointF middle(centre, height() / 2.0);
        painter.drawArc(QRectF(middle.x() - 4, middle.y() - 9, 8, 10), 0, 180 * 16);
        painter.setBrush(lockColour);
        painter.drawRoundedRect(QRectF(middle.x() - 6, middle.y() - 4, 12, 10), 2, 2);
        painter.setOpacity(1);
    }
    // The document's markers, faint where they lie outside this track.
    const ZVMarkerList* list = host_.markers();
    if (list && defaults().boolForKey(setting::showMarkers, true)) {
        const Frame a = current->offset();
        const Markers shown = list->markersFrom(Frame(std::floor(screenToPos(-10))) + a,
                                                Frame(std::ceil(screenToPos(width() + 10))) + a + 1);
        fillMarkerColumns(
            painter, shown, height(),
            [&](const ZVMarker& marker) {
                return std::trunc(posToScreen(double(marker.position) - 0.5 - double(a)) + 0.5);
            },
            [&](const ZVMarker& marker) {
                QColor colour = markerColor(marker.colorIndex);
                if (!(a < marker.position && marker.position < a + length))
                    colour.setAlphaF(0.3f);
                return colour;
            });
    }
    painter.restore();
}

void ZVDocumentSoundView::drawEnvelope(QPainter& painter)
{
    const auto type = shownEnvelope();
    const TrackPtr current = track();
    if (!type || !current)
        return;
    const ZVVolumeList list = current->envelopes()[*type];
    const Frame from = std::max<Frame>(0, Frame(std::trunc(screenToPos(-3))));
    const Frame to = std::min(current->sound().length(), Frame(std::trunc(screenToPos(width() + 3))));
    if (to < from)
        return;
    const auto yOf = [&](float value) { return height() - hand::volumeToScreen(value, height(), list); };
    const QColor c = ZVKorvaneController::colorForKey(setting::volumesColor);
    QColor line = c;
    line.setAlphaF(c.alphaF() / 2);
    const auto lighter = [](const QColor& colour) {
        return QColor::fromRgbF(0.6f * float(colour.redF()) + 0.4f, 0.6f * float(colour.greenF()) + 0.4f,
                                0.6f * float(colour.blueF()) + 0.4f, 1);
    };
    const QColor a = lighter(c), b = lighter(a);
    const QList<ZVVolume> points = list.volumesFrom(from, to);
    QPainterPath path({posToScreen(double(from)), yOf(list.volumeAt(from))});
    for (const ZVVolume& point : points)
        path.lineTo(posToScreen(double(point.position)), yOf(point.volume));
    path.lineTo(posToScreen(double(to)), yOf(list.volumeAt(to)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(
        QRectF(posToScreen(0), 0, posToScreen(double(current->sound().length())) - posToScreen(0), height()));
    painter.strokePath(path, QPen(line, 2));
    painter.setClipping(false);
    const auto& all = list.volumes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].position < from || all[i].position > to)
            continue;
        const QPointF centre(posToScreen(double(all[i].position)), yOf(all[i].volume));
        const QColor fill = highlightPoint_ == i ? a : b;
        if (isActiveWindow()) {
            QLinearGradient gradient(centre - QPointF(5, 5), centre + QPointF(5, 5));
            gradient.setColorAt(0.2, fill);
            gradient.setColorAt(0.8, c);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
        } else {
            painter.setPen(c);
            painter.setBrush(a);
        }
        painter.drawEllipse(centre, 5, 5);
    }
    painter.restore();
}

void ZVDocumentSoundView::setTrack(const TrackPtr& track)
{
    for (const auto& connection : trackConnections_)
        disconnect(connection);
    trackConnections_.clear();
    track_ = track;
    if (!track) {
        setSound(nullptr);
        return;
    }
    const auto redraw = [this] {
        reloadSoundData();
        redisplay();
    };
    trackConnections_ = {
        connect(track.get(), &ZVTrack::gapsChanged, this, redraw),
        connect(track.get(), &ZVTrack::envelopesChanged, this, redraw),
        connect(track.get(), &ZVTrack::offsetChanged, this,
                [this] {
                    if (const TrackPtr current = track_.lock())
                        setShift(current->offset());
                }),
    };
    if (ZVMarkerList* markers = host_.markers())
        trackConnections_.push_back(connect(markers, &ZVMarkerList::changed, this, [this] { redisplay(); }));
    setShift(track->offset());
    setSound(track->sharedSound());
    setAccessibleName(tr("Waveform of %1").arg(track->metadata().value(trackKey::name).toString()));
    checkSelected();
}

void ZVDocumentSoundView::setDocumentPlayHead(Frame frame)
{
    const TrackPtr current = track_.lock();
    setPlayHead(frame - (current ? current->offset() : 0));
}

void ZVDocumentSoundView::checkSelected()
{
    const TrackPtr current = track_.lock();
    setSelected(current && host_.currentTrack() == current);
}

void ZVDocumentSoundView::setDropLocation(Frame frame)
{
    if (frame == dropLocation_)
        return;
    dropLocation_ = frame;
    update();
}

bool ZVDocumentSoundView::soundIsDark() const
{
    const QColor ground = ZVKorvaneController::colorForKey(setting::backgroundColor);
    return ground.redF() * ground.redF() + ground.greenF() * ground.greenF() + ground.blueF() * ground.blueF()
           < 0.8;
}

void ZVDocumentSoundView::drawDecorations(QPainter& painter)
{
    ZVSoundView::drawDecorations(painter);
    drawClipsAndMarkers(painter);
    drawEnvelope(painter);
    if (dropLocation_ == noDropLocation)
        return;
    const double x = std::trunc(posToScreen(double(dropLocation_))) + 0.5;
    painter.fillRect(QRectF(x - 1, 0, 2, height()),
                     ZVKorvaneController::colorForKey(setting::insertionColor));
}
