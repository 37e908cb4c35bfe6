#include "app/views/ZVMarkerView.h"

#include "app/views/MarkerColors.h"
#include "app/widgets/ZVImageDragger.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVMarkerList.h"
#include "platform/system/UserDefaults.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>

namespace {

QColor blendedTowardsWhite(const QColor& colour, float share)
{
    return QColor::fromRgbF(float(colour.redF()) * (1 - share) + share,
                            float(colour.greenF()) * (1 - share) + share,
                            float(colour.blueF()) * (1 - share) + share, float(colour.alphaF()));
}

QPixmap drawFlag(const QColor& colour, qreal ratio)
{
    QPixmap image(QSize(20, 20) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // A drop with its point at the bottom centre, drawn y upwards.
    QPainterPath drop(QPointF(10.5, 1.5));
    drop.lineTo(5.5, 6.5);
    drop.cubicTo(QPointF(2.5, 9.5), QPointF(7.5, 11.5), QPointF(10.5, 11.5));
    drop.cubicTo(QPointF(13.5, 11.5), QPointF(18.5, 9.5), QPointF(15.5, 6.5));
    drop.lineTo(10.5, 1.5);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, 20);
    painter.scale(1, -1);
    QLinearGradient fill(QPointF(0, 11.5), QPointF(0, 1.5));
    fill.setColorAt(0.25, blendedTowardsWhite(colour, 0.3f));
    fill.setColorAt(0.6, colour);
    painter.fillPath(drop, fill);
    return image;
}

} // namespace

ZVMarkerView::ZVMarkerView(QWidget* parent)
    : ZVShadedScrollableView(parent)
{
    setMouseTracking(true);
    setAccessibleName(localized("Markers"));
    defaults().observe({setting::fontSize}, this, [this] { update(); });
}

ZVMarkerView::~ZVMarkerView() = default;

void ZVMarkerView::setMarkers(ZVMarkerList* markers)
{
    disconnect(changed_);
    markers_ = markers;
    if (markers)
        changed_ = connect(markers, &ZVMarkerList::changed, this, [this] { update(); });
    update();
}

QPixmap ZVMarkerView::flagImage(int colorIndex)
{
    // Drawn once for each colour and scale, since a crowded strip shows thousands.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1;
    static std::map<std::pair<int, qreal>, QPixmap> drawn;
    QPixmap& flag = drawn[{ZVMarker::shownColorIndex(colorIndex), ratio}];
    if (flag.isNull())
        flag = drawFlag(markerColor(colorIndex), ratio);
    return flag;
}

QRect ZVMarkerView::boundsForLocation(Frame frame) const
{
    return {int(std::trunc(posToScreen(double(frame) - 0.5))) - 9, 1, 20, 20};
}

std::optional<ZVMarker> ZVMarkerView::markerAt(double x, double before, double after) const
{
    if (!markers_)
        return std::nullopt;
    const Markers hit = markers_->markersFrom(Frame(std::trunc(screenToPos(x - before) + 1)),
                                              Frame(std::trunc(screenToPos(x + after) + 1)));
    if (hit.empty())
        return std::nullopt;
    return hit.back();
}

bool ZVMarkerView::insideStrip(QPointF point) const
{
    return point.y() > -8 && point.y() < height() + 8 && point.x() > 10 && point.x() < width() - 10;
}

void ZVMarkerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShade(painter);
    if (!markers_)
        return;
    QFont font = painter.font();
    const int size = std::clamp(
        defaults().intForKey(setting::fontSize) > 0 ? defaults().intForKey(setting::fontSize) : 11, 9, 14);
    font.setPixelSize(size);
    painter.setFont(font);
    Markers shown =
        markers_->markersFrom(Frame(std::floor(screenToPos(-10))), Frame(screenToPos(width() + 10)) + 1);
    // The marker being dragged shows where it is going, and not at all once it is out of the strip.
    if (original_)
        std::erase(shown, *original_);
    const auto draw = [&](const ZVMarker& marker, bool named) {
        painter.drawPixmap(boundsForLocation(marker.position).topLeft(), flagImage(marker.colorIndex));
        if (!named)
            return;
        painter.setPen(markerColor(marker.colorIndex));
        painter.drawText(QPointF(std::trunc(posToScreen(double(marker.position))) + 9, 5 + size),
                         marker.name);
    };
    // Where markers crowd, a flag hides those before it on its column, and a name that the next flag
    // would cover from its first letter is left out: the strip looks the same, at the cost of what shows.
    constexpr int roomForName = 12;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The last flag has the room after it, even one that starts left of the strip.
        if (i + 1 == shown.size()) {
            draw(shown[i], true);
            break;
        }
        const int x = boundsForLocation(shown[i].position).left();
        const int next = boundsForLocation(shown[i + 1].position).left();
        if (next != x)
            draw(shown[i], next - x >= roomForName);
    }
    if (current_ && inside_)
        draw(*current_, true);
}

void ZVMarkerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !markers_ || event->position().y() > 17) {
        ZVShadedScrollableView::mousePressEvent(event);
        return;
    }
    const double x = event->position().x();
    original_ = markerAt(x, 5, 5);
    // A click before the document's start makes its marker at the start.
    current_ = original_ ? *original_
                         : markers_->markerAt(std::max<Frame>(0, Frame(std::trunc(screenToPos(x) + 1))));
    diff_ = double(current_->position) - screenToPos(x);
    moved_ = !original_;
    inside_ = true;
    // The flag's picture follows the pointer once it leaves the strip, to show that letting go removes it.
    const QPoint pointer = event->globalPosition().toPoint();
    dragger_ = std::make_unique<ZVImageDragger>(flagImage(current_->colorIndex),
                                                QRect(pointer - QPoint(10, 18), QSize(20, 20)), pointer);
    update();
}

void ZVMarkerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (!current_) {
        setCursor(markerAt(point.x(), 5, 7) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    dragger_->dragTo(event->globalPosition().toPoint());
    const Frame position = std::max<Frame>(0, Frame(std::trunc(screenToPos(point.x()) + diff_ + 0.5)));
    if (position != current_->position) {
        current_->position = position;
        moved_ = true;
    }
    const bool inside = insideStrip(point);
    if (inside != inside_) {
        inside_ = inside;
        moved_ = true;
        dragger_->setHide(inside);
        setCursor(inside ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    }
    update();
}

void ZVMarkerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!current_ || !markers_) {
        ZVShadedScrollableView::mouseReleaseEvent(event);
        return;
    }
    const std::optional<ZVMarker> original = std::exchange(original_, std::nullopt);
    const ZVMarker marker = *std::exchange(current_, std::nullopt);
    const bool created = !original;
    const bool inside = inside_;
    inside_ = true;
    unsetCursor();
    if (dragger_)
        std::exchange(dragger_, nullptr)->terminate(!inside);
    // One change for the whole drag, so one undo takes it back.
    if (created && inside)
        markers_->addMarker(marker);
    else if (!created && !inside)
        markers_->removeMarker(*original);
    else if (!created && marker != *original)
        markers_->replaceMarker(*original, marker);
    update();

    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (created && inside) {
        emit markerPlaced(marker);
        if (!ctrl)
            emit editMarkerRequested(marker, true);
    } else if (!created && !moved_ && !ctrl) {
        emit editMarkerRequested(marker, false);
    }
}

void ZVMarkerView::leaveEvent(QEvent* event)
{
    if (!current_)
        unsetCursor();
    ZVShadedScrollableView::leaveEvent(event);
}

void ZVMarkerView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!markers_)
        return;
    QMenu menu;
    const double x = event->pos().x();
    if (const auto marker = markerAt(x, 5, 7)) {
        connect(menu.addAction(localized("Clear Marker %@", marker->name)), &QAction::triggered, this,
                [this, marker] { markers_->removeMarker(*marker); });
        connect(menu.addAction(localized("Edit Marker %@", marker->name)), &QAction::triggered, this,
                [this, marker] { emit editMarkerRequested(*marker, false); });
    } else {
        const Frame frame = std::max<Frame>(0, Frame(std::trunc(screenToPos(x))));
        connect(menu.addAction(localized("Create Marker")), &QAction::triggered, this, [this, frame] {
            const ZVMarker made = markers_->markerAt(frame);
            markers_->addMarker(made);
            emit editMarkerRequested(made, false);
        });
    }
    menu.addSeparator();
    QAction* clearAll = menu.addAction(localized("Clear All Markers"));
    clearAll->setEnabled(markers_->count() > 0);
    connect(clearAll, &QAction::triggered, this, [this] { markers_->replaceMarkersWith({}); });
    menu.exec(event->globalPos());
}
