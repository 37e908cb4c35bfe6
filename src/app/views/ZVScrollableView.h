#pragma once

#include "framework/ui/ZVView.h"

#include <QVBoxLayout>

/// What the window's scroll and zoom controller keeps in step: anything that maps frames to points.
class ZVScrollableTarget {
public:
    virtual ~ZVScrollableTarget() = default;

    /// Zoom in frames per point; the offset is the document frame at x = 0.
    virtual void setZoomLevelAndOffset(double zoom, double offset) = 0;
    virtual void setOffset(double offset) = 0;
};

/// A horizontal view of a sound: it maps frames to points through a zoom level in frames per point
/// and the frame shown at x = 0. Draws nothing itself. Main thread.
class ZVScrollableView : public ZVView, public ZVScrollableTarget {
public:
    explicit ZVScrollableView(QWidget* parent = nullptr);

    double rate() const { return rate_; }
    virtual double zoomLevel() const { return zoomLevel_; }
    virtual double offset() const { return offset_; }

    void setRate(double rate);
    virtual void setZoomLevel(double zoom);
    void setOffset(double offset) override;
    /// The zoom first, so that an override of either sees both.
    void setZoomLevelAndOffset(double zoom, double offset) override;

    virtual double posToScreen(double frame) const { return (frame - offset()) / zoomLevel(); }
    virtual double screenToPos(double x) const { return offset() + zoomLevel() * x; }
    /// Positive points move the view towards earlier frames; nothing is clamped here.
    virtual void scrollBy(double points) { setOffset(offset() - zoomLevel() * points); }

private:
    double rate_ = 44100;
    double zoomLevel_ = 200;
    double offset_ = 0;
};

/// The shaded ground of the ruler and the marker strip.
class ZVShadedScrollableView : public ZVScrollableView {
public:
    using ZVScrollableView::ZVScrollableView;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawShade(class QPainter& painter) const;
};

/// The column in which the track views stack from the top.
class ZVTrackListView final : public QWidget {
public:
    explicit ZVTrackListView(QWidget* parent = nullptr);

    void insertTrackView(int index, QWidget* view);
    void removeTrackView(QWidget* view);

private:
    QVBoxLayout* layout_;
};
