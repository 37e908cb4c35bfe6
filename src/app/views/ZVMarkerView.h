#pragma once

#include "app/views/ZVScrollableView.h"
#include "framework/core/ZVMarker.h"

#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ZVImageDragger;
class ZVMarkerList;

/// The strip under the ruler with the document's markers as coloured flags and their names. A click
/// makes a marker or opens one, a drag moves it, and a drag out of the strip takes it away: each drag is
/// committed as one change when the button comes up. Frames are the document's. Main thread.
class ZVMarkerView final : public ZVShadedScrollableView {
    Q_OBJECT

public:
    explicit ZVMarkerView(QWidget* parent = nullptr);
    ~ZVMarkerView() override;

    void setMarkers(ZVMarkerList* markers);
    ZVMarkerList* markers() const { return markers_; }
    /// Where the flag of a marker at that frame is drawn, in the strip's coordinates.
    QRect boundsForLocation(Frame frame) const;

    /// The flag of a marker colour.
    static QPixmap flagImage(int colorIndex);

signals:
    /// The person asked to edit the marker; `deleteWhenCancel` for one made by this click.
    void editMarkerRequested(const ZVMarker& marker, bool deleteWhenCancel);
    /// A new marker was placed by a click: the caret may go there.
    void markerPlaced(const ZVMarker& marker);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<ZVMarker> markerAt(double x, double before, double after) const;
    bool insideStrip(QPointF point) const;

    QPointer<ZVMarkerList> markers_;
    QMetaObject::Connection changed_;

    // The drag: the marker as it was (none for one this press makes), and where it is going.
    std::optional<ZVMarker> original_;
    std::optional<ZVMarker> current_;
    double diff_ = 0;
    bool moved_ = false;
    bool inside_ = true;
    std::unique_ptr<ZVImageDragger> dragger_;
};
