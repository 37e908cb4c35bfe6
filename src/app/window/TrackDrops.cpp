// Tracks, selections and sound files dropped on a sound window, and what it shows while they are dragged.

#include "app/window/TrackDrops.h"

#include "app/document/Dragging.h"
#include "app/document/FileDrops.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/TrackDrag.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/widgets/SmallViews.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "platform/system/ByteNames.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>

namespace drops {

Target targetAt(const std::vector<Row>& rows, QPoint point, int overviewBottom, const Request& request,
                const std::function<Frame(int, QPoint)>& frameAt)
{
    const int count = int(rows.size());
    for (int k = 0; k < count; ++k) {
        const Row& row = rows[std::size_t(k)];
        const bool inWaveform = row.waveform.contains(point);
        if (!(request.createNew ? row.frame.contains(point) : inWaveform))
            continue;
        std::optional<Frame> position;
        if (inWaveform || !request.createNew)
            position = frameAt(k, point);
        const bool fromHere = request.sender == k;
        // A selection cannot be dropped onto itself.
        if (fromHere && request.selection && position && *position >= request.selection->start()
            && *position <= request.selection->end())
            return {};
        if (fromHere && request.createNew)
            position.reset();
        return {k, position};
    }
    if (point.y() < overviewBottom || count == 0)
        return {};
    if (point.y() >= rows.back().frame.bottom())
        return request.sender && *request.sender >= count - 1 ? Target{} : Target{count, {}};
    if (point.y() < rows.front().frame.top())
        return request.sender == 0 ? Target{} : Target{0, {}};
    return {};
}

} // namespace drops

namespace {

/// Ctrl held at the drop copies; else the drop moves.
bool copies(const QDropEvent& event)
{
    return event.modifiers() & Qt::ControlModifier;
}

/// The local files of a drag from outside the program.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << pathForAddress(url);
    return paths;
}

} // namespace

drops::Target ZVSoundWindowController::indexForPoint(QPoint point, const TrackDrag* drag) const
{
    drops::Request request;
    if (drag) {
        const TrackPtr dragged = drag->track.lock();
        if (drag->host == this) {
            const auto found =
                std::ranges::find(trackViews_, dragged, &std::pair<TrackPtr, ZVTrackView*>::first);
            if (found != trackViews_.end())
                request.sender = int(found - trackViews_.begin());
        }
        request.selection = drag->selection;
        request.createNew = !drag->selection;
    }
    std::vector<drops::Row> rows;
    for (const auto& [track, view] : trackViews_) {
        const QRect frame(view->mapTo(this, QPoint(0, 0)), view->size());
        QRect waveform;
        if (view->soundView()->isVisible())
            waveform = QRect(view->soundView()->mapTo(this, QPoint(0, 0)), view->soundView()->size());
        rows.push_back({frame, waveform});
    }
    const int overviewBottom =
        wholeView_->isVisible() ? wholeView_->mapTo(this, QPoint(0, wholeView_->height())).y() : 0;
    return drops::targetAt(rows, point, overviewBottom, request, [this](int row, QPoint at) {
        ZVDocumentSoundView* view = trackViews_[std::size_t(row)].second->soundView();
        const TrackPtr track = trackViews_[std::size_t(row)].first;
        const double x = view->mapFrom(this, at).x();
        return std::clamp<Frame>(Frame(std::trunc(view->screenToPos(x) + 1.0)), 0, track->sound().length());
    });
}

void ZVSoundWindowController::showDropTarget(const drops::Target& target)
{
    for (std::size_t k = 0; k < trackViews_.size(); ++k)
        trackViews_[k].second->soundView()->setDropLocation(target.position && int(k) == target.index
                                                                ? *target.position
                                                                : ZVDocumentSoundView::noDropLocation);
    if (!target.possible() || target.position) {
        if (insertView_)
            insertView_->hide();
        return;
    }
    if (!insertView_) {
        insertView_ = new ZVSeparatorView(this);
        insertView_->setAccessibleName(localized("Insertion point"));
    }
    const int count = int(trackViews_.size());
    const QWidget* row = trackViews_[std::size_t(std::min(target.index, count - 1))].second;
    const QPoint top = row->mapTo(this, QPoint(0, target.index == count ? row->height() : 0));
    insertView_->setGeometry(top.x(), top.y() - 5, row->width(), 10);
    insertView_->raise();
    insertView_->show();
}

void ZVSoundWindowController::dragEnterEvent(QDragEnterEvent* event)
{
    const TrackDrag* drag = TrackDrag::under(event->mimeData());
    canGetFiles_ = !drag && canReadAny(droppedFiles(event->mimeData()));
    // A selection stays in its own window.
    if (!canGetFiles_ && (!drag || (drag->selection && drag->host != this)))
        return event->ignore();
    dragMoveEvent(event);
    // Taken, even where it cannot land, or the moves to where it can would not arrive.
    event->accept();
}

void ZVSoundWindowController::dragMoveEvent(QDragMoveEvent* event)
{
    const TrackDrag* drag = TrackDrag::under(event->mimeData());
    const drops::Target target =
        drag || canGetFiles_ ? indexForPoint(event->position().toPoint(), drag) : drops::Target{};
    showDropTarget(target);
    if (!target.possible())
        return event->ignore();
    event->setDropAction(canGetFiles_ ? Qt::CopyAction : copies(*event) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void ZVSoundWindowController::dragLeaveEvent(QDragLeaveEvent*)
{
    showDropTarget({});
}

void ZVSoundWindowController::dropEvent(QDropEvent* event)
{
    showDropTarget({});
    if (canGetFiles_)
        return dropFiles(droppedFiles(event->mimeData()), indexForPoint(event->position().toPoint(), nullptr),
                         event);
    const TrackDrag* drag = TrackDrag::under(event->mimeData());
    const drops::Target target = drag ? indexForPoint(event->position().toPoint(), drag) : drops::Target{};
    const TrackPtr dragged = drag ? drag->track.lock() : nullptr;
    if (!target.possible() || !dragged)
        return event->ignore();
    const bool copy = copies(*event);
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    // The rows of the drag may go with what the drop does, so it is done once the drag has ended.
    auto* from = dynamic_cast<ZVSoundWindowController*>(const_cast<TrackViewHost*>(drag->host));
    QPointer<ZVSoundWindowController> source(from);
    const std::optional<ZVSoundSelection> selection = drag->selection;
    QMetaObject::invokeMethod(
        this,
        [this, target, dragged, copy, source, selection] { drop(target, dragged, copy, source, selection); },
        Qt::QueuedConnection);
}

void ZVSoundWindowController::drop(const drops::Target& target, const TrackPtr& dragged, bool copy,
                                   const QPointer<ZVSoundWindowController>& source,
                                   const std::optional<ZVSoundSelection>& selection)
{
    const Tracks& tracks = document_.tracks();
    const TrackPtr onto = target.index < int(tracks.size()) ? tracks[std::size_t(target.index)] : nullptr;
    if (selection) {
        if (onto && target.position) {
            document_.setCurrentTrack(onto);
            copyClip(document_, dragged, *selection, onto, *target.position, !copy);
        }
        return;
    }
    ZVSoundDocument* from = source ? &source->document() : nullptr;
    const bool stillThere = from && std::ranges::find(from->tracks(), dragged) != from->tracks().end();
    if (!stillThere)
        return;
    // Only once the copy is in place does the source give up its track.
    const auto removeSource = [from = QPointer<ZVSoundDocument>(from), dragged, copy] {
        if (from && !copy)
            from->removeTrack(dragged);
    };
    if (target.position) {
        if (onto)
            importTrack(document_, dragged, onto, *target.position, removeSource);
        return;
    }
    if (from == &document_ && !copy) {
        const int old = int(std::ranges::find(tracks, dragged) - tracks.begin());
        document_.moveTrack(dragged, old < target.index ? target.index - 1 : target.index);
        return;
    }
    document_.copyTrack(dragged, target.index, removeSource);
}

void ZVSoundWindowController::dropFiles(const QStringList& paths, const drops::Target& target,
                                        QDropEvent* event)
{
    if (!target.possible() || !canReadAny(paths))
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const Tracks& tracks = document_.tracks();
    const bool empty = tracks.size() == 1 && tracks.front()->sound().length() == 0;
    if (target.position && !empty && target.index < int(tracks.size()))
        insertFiles(document_, paths, tracks[std::size_t(target.index)], *target.position);
    else
        dropFilesAsTracks(document_, paths, target.index);
}
