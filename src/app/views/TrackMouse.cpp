// The mouse in a track's waveform: what lies under it, the cursor, markers, the sample pencil, envelope
// points and scrolling while a selection is dragged past the window.

#include "app/views/HandEditing.h"
#include "app/views/TrackDrag.h"
#include "app/views/TrackViewHost.h"
#include "app/views/ZVDocumentSoundView.h"
#include "app/widgets/ZVValueDisplayer.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/Icons.h"
#include "framework/ui/ZVActionController.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <cmath>

namespace {

/// Below this many frames per point, Alt draws samples.
constexpr double pencilZoom = 0.2;

/// Alt modifies gestures; since many desktops take Alt-drag, Super does the same.
bool altHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::MetaModifier);
}

/// The sample pencil, its tip at the bottom left.
QCursor pencilCursor()
{
    static const QCursor cursor = [] {
        QPixmap image = tintedIcon("pencil", Qt::black).pixmap(24, 24);
        return QCursor(image, 3, 21);
    }();
    return cursor;
}

/// A selection of one channel: the upper or the lower, as the arrow beside the beam shows.
QCursor channelCursor(bool upper)
{
    static const QCursor cursors[] = {
        QCursor(tintedIcon("select-lower-channel", Qt::black).pixmap(24, 24), 10, 12),
        QCursor(tintedIcon("select-upper-channel", Qt::black).pixmap(24, 24), 10, 12),
    };
    return cursors[upper ? 1 : 0];
}

} // namespace

std::optional<qsizetype> ZVDocumentSoundView::pointNear(QPointF point) const
{
    const auto type = shownEnvelope();
    const TrackPtr current = track();
    if (!type || !current)
        return std::nullopt;
    const ZVVolumeList envelope = current->envelopes()[*type];
    const auto& points = envelope.volumes();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double dx = posToScreen(double(points[i].position)) - point.x();
        const double dy = height() - hand::volumeToScreen(points[i].volume, height(), envelope) - point.y();
        if (dx * dx + dy * dy < 30)
            return i;
    }
    return std::nullopt;
}

bool ZVDocumentSoundView::nearEnvelopeLine(QPointF point) const
{
    const auto type = shownEnvelope();
    const TrackPtr current = track();
    if (!type || !current)
        return false;
    const ZVVolumeList envelope = current->envelopes()[*type];
    const double x0 = posToScreen(0), x1 = posToScreen(double(current->sound().length()));
    if (point.x() < x0 || point.x() > x1)
        return false;
    const double y = height()
                     - hand::volumeToScreen(envelope.volumeAt(Frame(std::trunc(screenToPos(point.x())))),
                                            height(), envelope);
    return std::abs(point.y() - y) <= 2;
}

QCursor ZVDocumentSoundView::cursorAt(QPointF point, Qt::KeyboardModifiers modifiers) const
{
    const TrackPtr current = track();
    if (editing_ || (altHeld(modifiers) && zoomLevel() < pencilZoom))
        return pencilCursor();
    if (!current)
        return Qt::ArrowCursor;
    const double x0 = posToScreen(0), x1 = posToScreen(double(current->sound().length()));
    const bool overSound = point.x() >= x0 && point.x() <= x1;
    if (pointNear(point) || (overSound && nearEnvelopeLine(point)))
        return Qt::PointingHandCursor;
    if (!overSound)
        return Qt::ArrowCursor;
    const ZVSoundSelection selection = current->sound().selection();
    const auto near = [&](Frame frame) { return std::abs(point.x() - posToScreen(double(frame))) < 4; };
    if (defaults().boolForKey(setting::extendSelection, true) && !selection.isEmpty()
        && (near(selection.start()) || near(selection.end())))
        return Qt::SizeHorCursor;
    const bool combined =
        defaults().boolForKey(setting::combinedSelection, true) || (modifiers & Qt::ControlModifier);
    if (chans() > 1 && combined) {
        // Near the top or the bottom a drag selects only the channel drawn there.
        if (point.y() < 0.2 * height())
            return channelCursor(true);
        if (point.y() > 0.8 * height())
            return channelCursor(false);
    }
    return Qt::IBeamCursor;
}

Frame ZVDocumentSoundView::adjustedLocation(Frame frame) const
{
    const TrackPtr current = track();
    return hand::snappedLocation(frame, zoomLevel(), saveSelection_, host().markers(),
                                 current ? current->offset() : 0);
}

void ZVDocumentSoundView::mousePressEvent(QMouseEvent* event)
{
    const TrackPtr current = track();
    if (!current || !sound() || event->button() != Qt::LeftButton) {
        ZVSoundView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    host().setCurrentTrack(current);
    const QPointF point = event->position();
    lastMouse_ = point.toPoint();
    lastButtons_ = event->buttons();
    if (altHeld(event->modifiers()) && zoomLevel() < pencilZoom) {
        if (host().mayEditByHand())
            startPencil(point);
        return;
    }
    const Frame length = current->sound().length();
    // A click in the margin before the sound lands on its first frame.
    const Frame frame = std::clamp<Frame>(Frame(std::trunc(screenToPos(point.x()) + 1.0)), 0, length);
    selMode_ = 0;
    saveSelection_ = current->sound().selection();
    const bool combined = defaults().boolForKey(setting::combinedSelection, true);
    if ((event->modifiers() & Qt::ControlModifier) && combined) {
        if (ZVMarkerList* list = host().markers())
            list->addMarker(list->markerAt(frame + current->offset()));
        saveSelection_.reset();
        return;
    }
    const bool overSound = point.x() >= posToScreen(0) && point.x() <= posToScreen(double(length));
    if (pointNear(point) || (overSound && nearEnvelopeLine(point))) {
        if (!host().mayEditByHand()) {
            saveSelection_.reset();
            return;
        }
        startPointDrag(point);
    } else if (insideSelection(point)) {
        selectionPress_ = SelectionPress{point, event->modifiers()};
        holdTimer_.start();
        return;
    } else {
        startSelecting(point, event->modifiers());
    }
    scrollTimer_.start();
}

bool ZVDocumentSoundView::insideSelection(QPointF point) const
{
    const TrackPtr current = track();
    if (!current)
        return false;
    const ZVSoundSelection selection = current->sound().selection();
    if (selection.isEmpty())
        return false;
    // The edges stay handles for resizing.
    return point.x() > posToScreen(double(selection.start())) + 4
           && point.x() < posToScreen(double(selection.end())) - 4;
}

void ZVDocumentSoundView::startSelecting(QPointF point, Qt::KeyboardModifiers modifiers)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const Frame frame =
        std::clamp<Frame>(Frame(std::trunc(screenToPos(point.x()) + 1.0)), 0, current->sound().length());
    saveSelection_ = ZVSoundSelection::caret(frame);
    selecting_ = true;
    QMouseEvent press(QEvent::MouseButtonPress, point, mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    ZVSoundView::mousePressEvent(&press);
    scrollTimer_.start();
}

void ZVDocumentSoundView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    lastMouse_ = point.toPoint();
    lastButtons_ = event->buttons();
    if (editing_) {
        if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
            drawPencil(point);
        return;
    }
    if ((currentPoint_ || selecting_) && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere; the drag waits for the next press to end it.
        qCInfo(ZVLogger) << "Mouse dragged but button up....";
        return;
    }
    if (currentPoint_) {
        dragPointTo(point);
        return;
    }
    if (selectionPress_ && (event->buttons() & Qt::LeftButton)) {
        if ((point - selectionPress_->point).manhattanLength() < QApplication::startDragDistance())
            return;
        const SelectionPress press = *std::exchange(selectionPress_, std::nullopt);
        holdTimer_.stop();
        const TrackPtr current = track();
        if (press.held && current) {
            setCursor(cursorAt(point, event->modifiers()));
            const ZVSoundSelection selection = current->sound().selection();
            const int left = int(posToScreen(double(selection.start())));
            const QRect shown(QPoint(left, 0),
                              QPoint(int(posToScreen(double(selection.end()))), height() - 1));
            runTrackDrag(this, {.track = current, .host = &host(), .selection = selection}, shown,
                         point.toPoint());
            return;
        }
        // Moved at once: an ordinary new selection from where the press was.
        startSelecting(press.point, press.modifiers);
    }
    if (selecting_) {
        ZVSoundView::mouseMoveEvent(event);
        return;
    }
    const auto hover = pointNear(point);
    if (hover != highlightPoint_) {
        highlightPoint_ = hover;
        redisplay();
    }
    setCursor(cursorAt(point, event->modifiers()));
    ZVSoundView::mouseMoveEvent(event);
}

void ZVDocumentSoundView::mouseReleaseEvent(QMouseEvent* event)
{
    scrollTimer_.stop();
    lastButtons_ = event->buttons();
    holdTimer_.stop();
    // A click inside the selection, held or not, puts the caret there as any click does.
    if (const auto press = std::exchange(selectionPress_, std::nullopt))
        startSelecting(press->point, press->modifiers);
    if (editing_) {
        editing_ = false;
        host().setDrawingByHand(false);
        setCursor(cursorAt(event->position(), event->modifiers()));
        return;
    }
    if (currentPoint_) {
        currentPoint_.reset();
        displayer_.reset();
        redisplay();
    }
    if (selecting_) {
        selecting_ = false;
        ZVSoundView::mouseReleaseEvent(event);
    }
    saveSelection_.reset();
    setCursor(cursorAt(event->position(), event->modifiers()));
}

void ZVDocumentSoundView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const TrackPtr current = track();
    if (!current || event->button() != Qt::LeftButton)
        return;
    if (altHeld(event->modifiers())) {
        const Frame frame = std::clamp<Frame>(Frame(std::trunc(screenToPos(event->position().x()) + 1.0)), 0,
                                              current->sound().length());
        current->sound().setSelection(ZVSoundSelection::caret(frame, current->sound().selection().mask()));
        selectionToMarker(true);
        selectionToMarker(false);
    } else {
        host().playFromCurrent();
    }
}

void ZVDocumentSoundView::keyReleaseEvent(QKeyEvent* event)
{
    showCursorFor(event->modifiers());
    ZVSoundView::keyReleaseEvent(event);
}

void ZVDocumentSoundView::showCursorFor(Qt::KeyboardModifiers modifiers)
{
    // A modifier pressed or let go changes what a click would do.
    const QPointF point = mapFromGlobal(QCursor::pos());
    if (!editing_ && rect().contains(point.toPoint()))
        setCursor(cursorAt(point, modifiers));
}

void ZVDocumentSoundView::leaveEvent(QEvent* event)
{
    unsetCursor();
    ZVSoundView::leaveEvent(event);
}

std::unique_ptr<QMenu> ZVDocumentSoundView::makeContextMenu()
{
    auto menu = std::make_unique<QMenu>(localized("sound"));
    for (const Command* command : {&command::cut, &command::copy, &command::crop})
        addCommand(menu.get(), *command, this);
    menu->addSeparator();
    addCommand(menu.get(), command::paste, this);
    addCommand(menu.get(), command::pasteOver, this);
    for (QAction* action : menu->actions())
        action->setShortcuts({});
    const QVariantList& favourites = ZVActionController::sharedInstance().favourites();
    if (!favourites.isEmpty())
        menu->addSeparator();
    for (const QVariant& favourite : favourites) {
        QAction* action = menu->addAction(ZVActionController::nameOf(favourite));
        action->setEnabled(ZVActionController::canPerformAction(favourite));
        connect(action, &QAction::triggered, this, [this, favourite] {
            if (const TrackPtr current = track())
                host().setCurrentTrack(current);
            ZVActionController::performAction(favourite);
        });
    }
    return menu;
}

void ZVDocumentSoundView::contextMenuEvent(QContextMenuEvent* event)
{
    if (const TrackPtr current = track())
        host().setCurrentTrack(current);
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
}

void ZVDocumentSoundView::autoScroll()
{
    // The pointer as the last event of the drag saw it: the view holds the grab while the button is down.
    if (!selecting_ || !(lastButtons_ & Qt::LeftButton)) {
        scrollTimer_.stop();
        return;
    }
    const QPoint mouse = lastMouse_;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const double drag = double(adjustedLocation(Frame(std::trunc(screenToPos(mouse.x()) + 1.0)))
                               - (saveSelection_ ? saveSelection_->start() : 0))
                        / zoomLevel();
    const int points = hand::autoScrollStep(
        hand::beyondEdges(mouse.x(), origin.x(), width(), screen.x(), screen.width()), drag);
    const TrackPtr current = track();
    if (points == 0 || !current)
        return;
    // Positive points move towards the start.
    const Frame leftFrame = Frame(screenToPos(0) - points * zoomLevel());
    host().showPosition(leftFrame + current->offset(), 0);
    // The selection follows, as though the pointer had moved.
    QMouseEvent moved(QEvent::MouseMove, QPointF(mouse), mapToGlobal(QPointF(mouse)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    ZVSoundView::mouseMoveEvent(&moved);
}

// The sample pencil

void ZVDocumentSoundView::startPencil(QPointF point)
{
    const TrackPtr current = track();
    if (!current)
        return;
    if (current->sound().data().quality().bytes != 4) {
        qCInfo(ZVLogger) << "*** Not floating point data!! ***";
        return;
    }
    const Frame length = current->sound().length();
    pencilFirst_ = std::clamp<Frame>(Frame(std::trunc(screenToPos(-3))) - 1, 0, length);
    pencilLast_ = std::clamp<Frame>(Frame(std::trunc(screenToPos(width() + 2) + 1)), 0, length);
    current->registerUndo(localized("Draw Sound"));
    host().setDrawingByHand(true);
    pencilChannel_ = chans() >= 2 && point.y() > height() / 2.0 ? 1 : 0;
    pencilVolumes_ = current->envelopes()[EnvelopeType::Volume];
    editing_ = true;
    pencilPrevious_ = point;
    drawPencil(point);
    setCursor(pencilCursor());
}

void ZVDocumentSoundView::drawPencil(QPointF point)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const auto frameOf = [this](QPointF at) { return Frame(std::trunc(screenToPos(at.x()) + 0.5)); };
    const auto valueOf = [this](QPointF at) {
        return hand::pencilValue(height() - at.y(), height(), chans(), pencilChannel_);
    };
    hand::drawPencilSegment(current->sound(), pencilChannel_, pencilFirst_, pencilLast_,
                            frameOf(pencilPrevious_), valueOf(pencilPrevious_), frameOf(point),
                            valueOf(point), pencilVolumes_, magnification());
    pencilPrevious_ = point;
}

// Envelope points

void ZVDocumentSoundView::startPointDrag(QPointF point)
{
    const TrackPtr current = track();
    const auto type = shownEnvelope();
    if (!current || !type)
        return;
    ZVVolumeList envelope = current->envelopes()[*type];
    std::optional<qsizetype> index = pointNear(point);
    if (index) {
        pointMoves_ = current->canMoveVolume(envelope.volumes()[*index]);
        pointDragged_ = false;
    } else {
        const Frame frame =
            std::clamp<Frame>(Frame(std::trunc(screenToPos(point.x()) + 1.0)), 0, current->sound().length());
        envelope.addVolume({frame, hand::screenToVolume(height() - point.y(), height(), envelope)});
        current->setEnvelope(envelope, localized("Add Point"));
        envelope = current->envelopes()[*type];
        const auto& points = envelope.volumes();
        const auto found = std::find_if(points.begin(), points.end(),
                                        [frame](const ZVVolume& v) { return v.position == frame; });
        if (found == points.end())
            return;
        index = found - points.begin();
        pointDragged_ = true;
        pointMoves_ = true;
    }
    const auto& points = envelope.volumes();
    minPos_ = *index == 0 ? 1 : points[*index - 1].position + 1;
    maxPos_ = *index + 1 == points.size() ? current->sound().length() - 1 : points[*index + 1].position - 1;
    highlightPoint_ = index;
    pointDiff_ = Frame(std::trunc(double(points[*index].position) - screenToPos(point.x())));
    currentPoint_ = index;
    displayer_ = std::make_unique<ZVValueDisplayer>(this);
    displayer_->setAlignment(Qt::AlignLeft);
    redisplay();
}

void ZVDocumentSoundView::dragPointTo(QPointF point)
{
    const TrackPtr current = track();
    const auto type = shownEnvelope();
    if (!current || !type || !currentPoint_)
        return;
    ZVVolumeList envelope = current->envelopes()[*type];
    if (*currentPoint_ >= envelope.volumes().size())
        return;
    const ZVVolume old = envelope.volumes()[*currentPoint_];
    if (pointMoves_ && (point.y() < -20 || point.y() > height() + 20)) {
        envelope.removeVolume(old);
        if (pointDragged_)
            current->setEnvelopeWithoutUndo(envelope);
        else
            current->setEnvelope(envelope, localized("Delete Point"));
        currentPoint_.reset();
        highlightPoint_.reset();
        displayer_.reset();
        return;
    }
    Frame pos = adjustedLocation(Frame(double(pointDiff_) + screenToPos(point.x())));
    pos = std::max(minPos_, std::min(pos, maxPos_));
    const float value = hand::screenToVolume(height() - point.y(), height(), envelope);
    if (!pointMoves_)
        pos = old.position;
    const auto thousandths = [](float v) { return std::trunc(double(v) * 1000 + 0.5); };
    if (pos == old.position && thousandths(value) == thousandths(old.volume))
        return;
    const ZVVolume moved{pos, value};
    envelope.replaceVolume(old, moved);
    if (!pointDragged_) {
        pointDragged_ = true;
        current->setEnvelope(envelope, localized("Move Point"));
    } else {
        current->setEnvelopeWithoutUndo(envelope);
    }
    // The label shows the value the point has now.
    displayer_->setValue(hand::envelopeLabel(*type, value));
    displayer_->setLocation(QPoint(int(posToScreen(double(pos)) + 8),
                                   int(height() - hand::volumeToScreen(value, height(), envelope))));
}
