#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QNativeGestureEvent;
class QScrollBar;
class QWheelEvent;
class ZVScrollableTarget;

/// The one zoom level (frames per point) and left frame of a window, which it pushes into every view
/// that it keeps in step, and shows in the window's horizontal scroll bar. Main thread.
class ZVScrollableController : public QObject {
    Q_OBJECT

public:
    explicit ZVScrollableController(QObject* parent = nullptr);
    ~ZVScrollableController() override;

    void setScroller(QScrollBar* scroller);
    QScrollBar* scroller() const;
    /// Its width, less the unused space, is what the views show.
    void setContentWidget(QWidget* content);

    /// Not owned; a view takes itself away before it goes.
    void addView(ZVScrollableTarget* view);
    void removeView(ZVScrollableTarget* view);
    /// A view that starts that many points to the right of the others.
    void setOffsetForView(float points, ZVScrollableTarget* view);
    float offsetForView(ZVScrollableTarget* view) const;

    void setUnusedSpace(float points);
    /// The content in frames.
    void setLength(double frames);
    double length() const { return realLength_; }
    double scrollableLength() const { return length_; }
    double displayedLength() const { return display_; }
    double offset() const { return offset_; }
    double zoomLevel() const { return zoom_; }
    double minZoom() const { return minZoom_; }
    void setMinZoom(double zoom) { minZoom_ = zoom; }
    /// Width in points of the content that shows sound.
    double contentWidth() const;

    /// Every requested zoom passes through here; subclasses clamp it.
    virtual double levelFor(double level) { return level; }
    /// The one place where zoom and offset change and reach the views.
    virtual void scrollTo(double frame, double level);
    void scrollTo(double frame) { scrollTo(frame, zoom_); }
    /// Shows the frames left..right across the content.
    virtual void scrollToRange(double left, double right);
    /// Clamped to the content.
    void scrollBy(double points);
    /// Keeps the frame at the centre of the visible range in place.
    void setZoomLevel(double level);
    void zoomIn();
    void zoomOut();

    /// The first visible frame, the last, and the width between, in frames.
    virtual double leftPos() const { return offset_; }
    virtual double rightPos() const { return offset_ + display_; }
    virtual double viewWidth() const { return display_; }

    /// The overview strip asks these when the sound becomes too short to show, or long enough again.
    virtual bool wholeViewShown() const { return false; }
    virtual void toggleWholeView() {}

    /// Zoom by the wheel or a pinch, about `pointerX` in points into the content; without it about where
    /// the event happened.
    void magnifyWithWheel(const QWheelEvent& event);
    void magnifyWithWheel(const QWheelEvent& event, double pointerX);
    void magnifyWithPinch(const QNativeGestureEvent& event);
    /// Where the wheel and pinches zoom to; the base zooms about the centre, as `setZoomLevel` does.
    virtual void setWheelZoomLevel(double level, [[maybe_unused]] double pointerX) { setZoomLevel(level); }
    void scrollWheel(const QWheelEvent& event);

    void computeLength();

signals:
    void zoomChanged(double zoom);
    /// After every scroll or zoom.
    void viewChanged();

private:
    struct ViewOffset {
        ZVScrollableTarget* view;
        float points;
    };

    void magnifyBy(float amount, double pointerX);
    void scrollerMoved(int action);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QScrollBar> scroller_;
    QPointer<QWidget> content_;
    std::vector<ViewOffset> offsets_;
    std::vector<ZVScrollableTarget*> views_;
    double length_ = 0;
    double realLength_ = 0;
    double offset_ = 0;
    double display_ = 0;
    double zoom_ = 1;
    double minZoom_ = 0.1;
    float unusedSpace_ = 0;
    bool isAwake_ = false;
    bool settingScroller_ = false;
};
