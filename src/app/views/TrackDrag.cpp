#include "app/views/TrackDrag.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

std::optional<TrackDrag>& current()
{
    static std::optional<TrackDrag> drag;
    return drag;
}

/// A faint picture of what is dragged.
QPixmap dragImage(QWidget* source)
{
    const qreal scale = source->devicePixelRatioF();
    QPixmap image(QSize(std::min(source->width(), 320), std::min(source->height(), 60)) * scale);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.6);
    source->render(&painter, {}, QRegion(0, 0, image.width(), image.height()));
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

void runTrackDrag(QWidget* source, TrackDrag drag)
{
    const bool whole = !drag.selection;
    current() = std::move(drag);
    auto* data = new QMimeData;
    data->setData(whole ? TrackDrag::trackType : TrackDrag::selectionType, {});
    auto* qdrag = new QDrag(source);
    qdrag->setMimeData(data);
    qdrag->setPixmap(dragImage(source));
    qdrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    current().reset();
}
