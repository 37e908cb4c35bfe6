#pragma once

#include "app/views/ZVSoundView.h"
#include "framework/model/ZVTrack.h"

#include <QTimer>

#include <memory>

class QMenu;

class TrackViewHost;
class ZVValueDisplayer;

/// The waveform of one track of a document: it follows the track's place in the document, its gaps
/// and envelopes, and whether it is the current track. The editing gestures build on it.
class ZVDocumentSoundView : public ZVSoundView {
    Q_OBJECT

public:
    explicit ZVDocumentSoundView(TrackViewHost& host, QWidget* parent = nullptr);
    ~ZVDocumentSoundView() override;

    TrackPtr track() const { return track_.lock(); }
    void setTrack(const TrackPtr& track);
    TrackViewHost& host() const { return host_; }

    /// A document frame; the track's offset is taken off.
    void setDocumentPlayHead(Frame frame);
    /// Follows the host's current track.
    void checkSelected();

    /// None: nothing is being dropped.
    static constexpr Frame noDropLocation = 0x00FFFFFFFFFFFFFF;
    void setDropLocation(Frame frame);

    /// Whether the ground is dark, for drawings that must stand out from it.
    bool soundIsDark() const;

    /// The envelope shown and edited, as the setting `setting::showEnvelope` chooses: none, volume or
    /// panning; none at all while `setting::showVolumes` hides the envelopes.
    std::optional<EnvelopeType> shownEnvelope() const;
    /// Markers at the selection's ends (one for a caret), in one undo step; what was added.
    Markers markSelection();
    /// Widens the selection to the marker, or else the clip's end, before its start or after its end.
    void selectionToMarker(bool towardsEnd);
    // Stops for the caret, in track frames.
    Frame nextMarker(Frame frame) const;
    Frame previousMarker(Frame frame) const;
    Frame nextTick(Frame frame) const;
    Frame previousTick(Frame frame) const;
    /// The context menu: the clipboard's commands and the favourite actions.
    std::unique_ptr<QMenu> makeContextMenu();

protected:
    void drawDecorations(QPainter& painter) override;
    Frame adjustedLocation(Frame frame) const override;
    std::function<void(CollectedWaveform&)> collectionAdjustment() const override;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// Sets the selection on the sound, held to it, and the edge shown at `proportion` of the width.
    void setSelectionShowing(const ZVSoundSelection& selection, Frame shown, double proportion);
    void extendBy(bool rightwards, const std::function<Frame(Frame)>& to, double proportion);
    void moveArrow(bool right, Qt::KeyboardModifiers modifiers);

    // Mouse
    QCursor cursorAt(QPointF point, Qt::KeyboardModifiers modifiers) const;
    void showCursorFor(Qt::KeyboardModifiers modifiers);
    /// The index of the shown envelope's point near the point, if any.
    std::optional<qsizetype> pointNear(QPointF point) const;
    bool nearEnvelopeLine(QPointF point) const;
    void startPencil(QPointF point);
    void drawPencil(QPointF point);
    void startPointDrag(QPointF point);
    /// What a press does where it does not start a drag of the selection.
    void startSelecting(QPointF point, Qt::KeyboardModifiers modifiers);
    /// Whether a press there may pick up the selection, away from its edges.
    bool insideSelection(QPointF point) const;
    void dragPointTo(QPointF point);
    void autoScroll();
    void drawEnvelope(QPainter& painter);
    void drawClipsAndMarkers(QPainter& painter);

    bool editing_ = false;
    QPointF pencilPrevious_;
    int pencilChannel_ = 0;
    Frame pencilFirst_ = 0;
    Frame pencilLast_ = 0;
    ZVVolumeList pencilVolumes_;

    bool selecting_ = false;
    std::optional<ZVSoundSelection> saveSelection_;
    int selMode_ = 0;
    QTimer scrollTimer_;
    QPoint lastMouse_;
    Qt::MouseButtons lastButtons_;

    /// A press inside the selection: held still for a moment, the next move drags the selection out.
    struct SelectionPress {
        QPointF point;
        Qt::KeyboardModifiers modifiers;
        bool held = false;
    };
    std::optional<SelectionPress> selectionPress_;
    QTimer holdTimer_;

    std::optional<qsizetype> currentPoint_;
    std::optional<qsizetype> highlightPoint_;
    bool pointDragged_ = false;
    bool pointMoves_ = false;
    Frame minPos_ = 0;
    Frame maxPos_ = 0;
    Frame pointDiff_ = 0;
    std::unique_ptr<ZVValueDisplayer> displayer_;

    TrackViewHost& host_;
    std::weak_ptr<ZVTrack> track_;
    std::vector<QMetaObject::Connection> trackConnections_;
    Frame dropLocation_ = noDropLocation;
};
