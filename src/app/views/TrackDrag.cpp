#include "app/views/TrackDrag.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace {

std::optional<TrackDrag>& current()
{
    static std::optional<TrackDrag> drag;
    return drag;
}

/// A faint picture of what is dragged, of no more than 320 by 60 points.
QPixmap dragImage(QWidget* source, const QRect& shown)
{
    const qreal scale = source->devicePixelRatioF();
    QPixmap image(shown.size() * scale);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.6);
    source->render(&painter, {}, QRegion(shown));
    return image;
}

} // namespace

const TrackDrag* TrackDrag::under(const QMimeData* data)
{
    if (!data || !current() || current()->track.expired())
        return nullptr;
    const bool whole = !current()->selection;
    return data->hasFormat(whole ? trackType : selectionType) ? &*current() : nullptr;
}

void runTrackDrag(QWidget* source, TrackDrag drag, QRect shown, QPoint pointer)
{
    if (shown.isEmpty())
        shown = source->rect();
    shown = shown.intersected(source->rect());
    // Around the pointer where the part is larger than the picture may be.
    const QPoint near = shown.contains(pointer) ? pointer : shown.topLeft();
    shown.setLeft(std::clamp(near.x() - 160, shown.left(), std::max(shown.left(), shown.right() - 319)));
    shown.setTop(std::clamp(near.y() - 30, shown.top(), std::max(shown.top(), shown.bottom() - 59)));
    shown.setSize(shown.size().boundedTo(QSize(320, 60)));
    const bool whole = !drag.selection;
    current() = std::move(drag);
    auto* data = new QMimeData;
    data->setData(whole ? TrackDrag::trackType : TrackDrag::selectionType, {});
    auto* qdrag = new QDrag(source);
    qdrag->setMimeData(data);
    if (!shown.isEmpty()) {
        qdrag->setPixmap(dragImage(source, shown));
        qdrag->setHotSpot(shown.contains(pointer) ? pointer - shown.topLeft() : QPoint());
    }
    qdrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    current().reset();
}
