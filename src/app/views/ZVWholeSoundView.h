#pragma once

#include "app/views/ZVScrollableController.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/model/ZVTrack.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

class ZVNotificationView;

/// The overview strip above the tracks: every track over the whole length of the document, one band
/// each, with its gaps, the markers and the play head; the range that the window shows is framed, and
/// dragging moves or resizes it. Shorter than 5000 frames the strip has nothing to show. Main thread.
class ZVWholeSoundView final : public QWidget {
    Q_OBJECT

public:
    static constexpr Frame shortestShown = 5000;

    explicit ZVWholeSoundView(QWidget* parent = nullptr);
    ~ZVWholeSoundView() override;

    /// Whose visible range is shown, and which scrolls when the person drags.
    void setController(ZVScrollableController* controller);
    void setMarkers(ZVMarkerList* markers);

    void addTrack(const TrackPtr& track) { addTrack(track, int(tracks_.size())); }
    void addTrack(const TrackPtr& track, int index);
    void moveTrack(const TrackPtr& track, int index);
    void removeTrack(const TrackPtr& track);
    const Tracks& tracks() const { return tracks_; }

    /// A document frame.
    void setPlayHead(Frame frame);
    Frame playHead() const { return playHead_; }

    /// While paused the track pictures are not drawn again.
    void setPaused(bool paused);
    /// The document was long enough to show at the last change.
    bool longEnough() const { return !tooShort_; }
    /// The largest end of a track; 0 without tracks.
    Frame docLength() const;
    /// The visible range, in points of the strip.
    QRectF viewRect() const;

signals:
    void tooShort();
    void longEnoughAgain();
    void moveToSelectionRequested();

private:
    enum class Drag { None, Move, LeftEdge, RightEdge, NewRange };

    void changed();
    /// The pictures of the tracks are drawn again at the next paint, so that the several changes of one
    /// edit draw them once.
    void redrawWaves();
    void drawWaves();
    void recompose(const TrackPtr& dragged = {}, const Gaps& draggedGaps = {});
    /// Sums the tracks again on a worker, and draws their pictures when the sums are in.
    void summarizeAside(Frame length, int bars);
    void drawPictures();
    QPixmap trackPicture(const std::vector<float>& peaks, QSize size) const;
    double scale() const;
    void updateCursor(double x);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    Tracks tracks_;
    std::vector<QPixmap> waves_;
    /// The peaks of each track's bars across the document, as last summed; none for a sound too short.
    std::map<const ZVTrack*, std::vector<float>> peaks_;
    /// Of the sums asked of a worker, the last asked and the last drawn; later ones win.
    std::uint64_t summaryAsked_ = 0;
    std::uint64_t summaryDrawn_ = 0;
    std::vector<std::vector<QMetaObject::Connection>> connections_;
    QPixmap composed_;
    ZVNotificationView* notification_;
    QPointer<ZVScrollableController> controller_;
    QMetaObject::Connection controllerConnection_;
    QPointer<ZVMarkerList> markers_;
    QMetaObject::Connection markersConnection_;
    Drag moving_ = Drag::None;
    double origMouse_ = 0;
    double origPos_ = 0;
    Frame playHead_ = 0;
    bool tooShort_ = false;
    bool hidden_ = false;
    bool paused_ = false;
    bool wavesStale_ = true;
};
