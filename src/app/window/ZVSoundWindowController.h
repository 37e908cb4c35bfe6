#pragma once

#include "app/views/TrackViewHost.h"
#include "app/window/TrackDrops.h"
#include "app/window/Zoom.h"
#include "framework/model/ZVTrack.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QLabel;
class QLayout;
class ZVScrollView;
class QScrollBar;
class QSlider;
class QToolBar;
class ZVPlaybackController;
class ZVTapController;
class ZVMarkerView;
class ZVMoverView;
class ZVScaleView;
class ZVSoundDocument;
class ZVTrackListView;
class ZVTrackView;
class ZVWholeSoundView;
class WindowScroller;
struct TrackDrag;

/// The window of a sound document: its toolbar, one row per track, and the one horizontal zoom and
/// offset that all rows share. The rows draw and take the mouse; the window lays them out, zooms,
/// scrolls, follows playback, and turns the transport keys into commands. Main thread.
class ZVSoundWindowController final : public QMainWindow, public TrackViewHost {
    Q_OBJECT

public:
    explicit ZVSoundWindowController(ZVSoundDocument& document);
    ~ZVSoundWindowController() override;

    ZVSoundDocument& document() const { return document_; }

    double zoom() const { return zoom_; }
    double offset() const { return offset_; }
    /// The frames across the rows, without the margins.
    double display() const;
    /// The rows' width in points.
    double viewWidth() const;
    Frame length() const { return length_; }

    /// The zoom is limited by `zoom::levelFor`, the offset by `zoom::clampedOffset`.
    void scrollTo(double first, double zoom);
    void scrollTo(double first) { scrollTo(first, zoom_); }
    /// Positive points move towards the start.
    void scrollBy(double points) { scrollTo(offset_ - points * zoom_); }
    /// Keeps the play position, the selection's middle or the view's middle where it is on screen.
    void setZoomLevel(double zoom);
    /// Keeps the frame under the pointer where it is.
    void setWheelZoomLevel(double zoom, double pointerX);
    void zoomIn() { setZoomLevel(zoom_ / 1.7); }
    void zoomOut() { setZoomLevel(zoom_ * 1.7); }
    void fitSoundToView();
    void moveToSelection();
    void adjustViewFor(const ZVSoundSelection& selection, Frame offset);
    void jumpTo(const ZVSoundSelection& selection, Frame offset);
    /// Fills the view with the frames first..last.
    void scrollToRange(double first, double last);

    ZVTrackView* viewForTrack(const TrackPtr& track) const;
    /// The overview strip of the whole sound, and the points it adds to the window's height.
    bool wholeViewShown() const;
    int wholeViewSize() const;
    /// Shows or hides the strip; `remember` keeps the choice for new windows.
    void toggleWholeView(bool remember);
    /// The strip's height, from 70 to 200 points, as the grip beside it sets it.
    void resizeTo(int height);
    ZVPlaybackController& transport() const { return *transport_; }
    ZVScaleView* ruler() const { return ruler_; }

    // What the track rows ask of their window
    Tracks tracks() const override;
    TrackPtr currentTrack() const override;
    void setCurrentTrack(const TrackPtr& track) override;
    ZVMarkerList* markers() const override;
    void performTrackCommand(TrackCommand command, const TrackPtr& track) override;
    std::optional<std::pair<TrackPtr, bool>> mergingTrackFor(const TrackPtr& track) const override;
    void showPosition(Frame frame, double proportion) override;
    bool isPlaying() const override;
    Frame playerPos() const override;
    void playFromCurrent() override;
    void editMarker(const ZVMarker& marker, bool deleteWhenCancel) override;
    void setDrawingByHand(bool drawing) override;
    bool mayEditByHand() override;
    bool isSaving() const override;

    /// While playing, jumps ahead; stopped, the play head does not move.
    void fastForward() override;
    /// While playing, jumps back; stopped, goes back to the selection's start, or from there to the start.
    void fastRewind() override;
    /// The caret goes where the play head is: a little earlier while playing, for the ear's delay.
    void insertionToPlayHead();
    void playHeadToInsertion();
    /// Vertical, as the natural logarithm of the factor: 0 to ln 64.
    void setMagnification(float magnification);
    float magnification() const { return magnification_; }

    QToolBar* toolbar() const { return toolbar_; }
    QToolBar* transportBar() const { return transportBar_; }
    ZVTapController& tapController() const { return *tapController_; }

signals:
    /// Zoom or offset changed: the rows, ruler and overview show them.
    void soundViewChanged(double zoom, double offset);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Tracks and selections dropped here
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The steps of building the window, in this order
    void layOutContent();
    void connectScrolling();
    void connectTransport();
    void setupStatusBar();
    void placeWindow();
    void setupTrackRows();
    void followDocument();
    /// Has the drawing buffer of a window about to be painted for the first time at its size.
    void prepareDrawingBuffer();

    /// The point is the window's.
    drops::Target indexForPoint(QPoint point, const TrackDrag* drag) const;
    /// The insertion line between rows, or the drop position in a waveform; nothing for none.
    void showDropTarget(const drops::Target& target);
    /// Sound files from outside: new tracks between rows or in an empty document, else into the track.
    void dropFiles(const QStringList& paths, const drops::Target& target, QDropEvent* event);
    void drop(const drops::Target& target, const TrackPtr& dragged, bool copy,
              const QPointer<ZVSoundWindowController>& source,
              const std::optional<ZVSoundSelection>& selection);
    void computeLength();
    void addTrack(const TrackPtr& track, int index);
    void removeTrack(const TrackPtr& track);
    void moveTrackRow(const TrackPtr& track, int index);
    void reshuffleViews();
    void followPlayback();
    void showCurrentTrack();
    void showSelection();
    /// The toolbar's texts of the play position and the selection.
    void showPositions();
    void showDuration();
    void setupToolbar();
    void addToolbarCommand(const struct Command& command, const QString& toolTip);
    void setupTransportBar();
    void printDocument();
    void registerCommands();
    void registerMarkerCommands();
    void registerMarkerFileCommands();
    void registerQualityCommand();
    void registerFindMaxCommand();
    void registerClipCommands();
    void registerExportCommands();
    void registerTrackCommands();
    void exportCurrentTrack();
    /// The strip of the whole document in the transport bar.
    QWidget* makeScrubber();
    void addTapTempo();
    /// The strip of marker flags under the ruler, in a row of its own.
    QLayout* setupMarkerStrip();
    /// Where a marker's flag lies, in global coordinates.
    QRect flagRect(Frame position) const;

    ZVSoundDocument& document_;
    ZVScrollView* scrollView_;
    ZVTrackListView* tracksView_;
    ZVScaleView* ruler_;
    ZVMarkerView* markerStrip_ = nullptr;
    QScrollBar* scroller_;
    WindowScroller* scrollable_;
    ZVPlaybackController* transport_;
    ZVWholeSoundView* wholeView_;
    ZVMoverView* mover_;
    std::vector<std::pair<TrackPtr, ZVTrackView*>> trackViews_;
    QMetaObject::Connection selectionWatch_;
    QToolBar* toolbar_ = nullptr;
    QToolBar* transportBar_ = nullptr;
    ZVTapController* tapController_;
    QLabel* qualityView_ = nullptr;
    QWidget* insertView_ = nullptr;
    /// The drag under way brings files of which some can be read.
    bool canGetFiles_ = false;
    QLabel* durationView_ = nullptr;
    QLabel* noticeView_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QTimer followTimer_;
    double zoom_ = 1;
    double offset_ = 0;
    Frame length_ = 0;
    Frame playbackPos_ = 0;
    bool firstRound_ = true;
    float magnification_ = 0;
};
