#pragma once

#include "app/views/TrackViewHost.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrollableController.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "framework/model/ZVMarkerList.h"
#include "support/Signals.h"

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QScrollBar>

class ZVScrollView;

/// A window with the views stacked as the sound window stacks them, over tracks of its own.
class ViewsWindow final : public QMainWindow, public TrackViewHost {
public:
    explicit ViewsWindow(Tracks tracks);

    Tracks tracks() const override { return tracks_; }
    TrackPtr currentTrack() const override { return current_; }
    void setCurrentTrack(const TrackPtr& track) override;
    ZVMarkerList* markers() const override { return markers_.get(); }
    void performTrackCommand(TrackCommand, const TrackPtr&) override {}
    std::optional<std::pair<TrackPtr, bool>> mergingTrackFor(const TrackPtr&) const override { return {}; }
    void showPosition(Frame, double) override {}
    bool isPlaying() const override { return false; }
    Frame playerPos() const override { return 0; }
    void fastForward() override {}
    void fastRewind() override {}
    void playFromCurrent() override {}
    void editMarker(const ZVMarker&, bool) override {}
    void setDrawingByHand(bool) override {}

    ZVScrollableController& zoom() { return zoom_; }
    ZVPlaybackController& transport() { return transport_; }
    ZVWholeSoundView& overview() { return *overview_; }
    ZVScaleView& ruler() { return *ruler_; }
    ZVTrackView& row(std::size_t index) { return *rows_.at(index); }
    QWidget& content() { return *content_; }
    QAbstractScrollArea& scrollView();

private:
    Tracks tracks_;
    TrackPtr current_;
    std::unique_ptr<ZVMarkerList> markers_ = std::make_unique<ZVMarkerList>();
    ZVScrollableController zoom_;
    ZVPlaybackController transport_;
    ZVWholeSoundView* overview_;
    ZVScaleView* ruler_;
    ZVScrollView* scroll_;
    QScrollBar* scroller_;
    QWidget* content_;
    std::vector<ZVTrackView*> rows_;
};

/// The palette of the dark or the light appearance.
void useDarkAppearance(bool dark);

/// Speech from espeak-ng, as floats at 44.1 kHz, in that many channels.
Planes speech(const QString& text, int channels);
