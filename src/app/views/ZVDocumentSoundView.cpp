#include "app/views/ZVDocumentSoundView.h"

#include "app/views/TrackViewHost.h"
#include "framework/core/SettingKeys.h"
#include "framework/ui/ZVKorvaneController.h"

#include <QPainter>

ZVDocumentSoundView::ZVDocumentSoundView(TrackViewHost& host, QWidget* parent)
    : ZVSoundView(parent)
    , host_(host)
{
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
        update();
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
    if (dropLocation_ == noDropLocation)
        return;
    const double x = std::trunc(posToScreen(double(dropLocation_))) + 0.5;
    painter.fillRect(QRectF(x - 1, 0, 2, height()),
                     ZVKorvaneController::colorForKey(setting::insertionColor));
}
