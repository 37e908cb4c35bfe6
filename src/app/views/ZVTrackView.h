#pragma once

#include "app/views/TrackViewHost.h"
#include "app/views/ZVDocumentSoundView.h"

#include <QPointer>

class QLineEdit;
class QMenu;
class QToolButton;
class ZVDisplaySlider;
class ZVTrackBackgroundView;

/// What a track menu item shows: its title, and whether it can be chosen.
struct TrackCommandState {
    QString title;
    bool enabled = false;
};
TrackCommandState trackCommandState(TrackCommand command, const TrackPtr& track, const TrackViewHost& host);

/// "-∞ dB" for silence.
QString volumeText(double gain);

/// The row of one track: a header band (name, mute, volume, collapse, track menu) above the track's
/// waveform. Collapsed, only the header shows. Passes zoom and offset on to the waveform. Main thread.
class ZVTrackView final : public QWidget, public ZVScrollableTarget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 27;

    ZVTrackView(TrackPtr track, TrackViewHost& host, QWidget* parent = nullptr);
    ~ZVTrackView() override;

    const TrackPtr& track() const { return track_; }
    ZVDocumentSoundView* soundView() const { return soundView_; }
    bool collapsed() const { return collapsed_; }

    /// Whether this is the document's current track.
    void setCurrent(bool current);
    void setPlayHead(Frame documentFrame) { soundView_->setDocumentPlayHead(documentFrame); }

    void setZoomLevelAndOffset(double zoom, double offset) override;
    void setOffset(double offset) override;

    /// For the effects of the track, which their own folder supplies.
    void addHeaderWidget(QWidget* widget);
    /// Called for each new row, once it is complete, such as to add the track's effects to it.
    static void addDecoration(std::function<void(ZVTrackView&)> decorate);

    QMenu* trackMenu();

signals:
    /// The row now wants another height.
    void collapseChanged(bool collapsed);

private:
    void manageCollapse();
    void showTrack();
    void sendCommand(TrackCommand command);
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    /// A press on the header and a move drag the whole track.
    bool eventFilter(QObject* watched, QEvent* event) override;

    TrackPtr track_;
    TrackViewHost& host_;
    ZVTrackBackgroundView* header_;
    QToolButton* disclosure_;
    QLineEdit* name_;
    QToolButton* mute_;
    ZVDisplaySlider* volume_;
    QToolButton* menuButton_;
    class QHBoxLayout* headerLayout_;
    ZVDocumentSoundView* soundView_;
    QPointer<QMenu> menu_;
    bool collapsed_ = false;
    std::optional<QPoint> pressedAt_;
};
