// The key table of a track's waveform, and the stops that its keys move the caret to.

#include "app/views/HandEditing.h"
#include "app/views/TrackViewHost.h"
#include "app/views/ZVDocumentSoundView.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QKeyEvent>

Markers ZVDocumentSoundView::markSelection()
{
    const TrackPtr current = track();
    ZVMarkerList* list = host().markers();
    if (!current || !list)
        return {};
    const Frame o = current->offset();
    const ZVSoundSelection selection = current->sound().selection();
    Markers added{list->markerAt(std::max<Frame>(0, selection.start() + o))};
    if (!selection.isEmpty()) {
        // The second is named after the first, as if it had been added already.
        ZVMarkerList with(list->markers());
        with.addMarker(added.front());
        added.push_back(with.markerAt(selection.end() + o));
    }
    list->addMarkers(added);
    return added;
}

void ZVDocumentSoundView::setSelectionShowing(const ZVSoundSelection& selection, Frame shown,
                                              double proportion)
{
    const TrackPtr current = track();
    if (!current)
        return;
    current->sound().setSelection(adjustSelection(selection));
    host().showPosition(std::clamp<Frame>(shown, 0, current->sound().length()) + current->offset(),
                        proportion);
}

void ZVDocumentSoundView::extendBy(bool rightwards, const std::function<Frame(Frame)>& to, double proportion)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const Frame length = current->sound().length();
    const ZVSoundSelection selection = current->sound().selection().clampedTo(length);
    const hand::EdgeExtension moved = rightwards ? hand::extendRight(selection, selMode_, length, to)
                                                 : hand::extendLeft(selection, selMode_, length, to);
    selMode_ = moved.mode;
    setSelectionShowing(moved.selection, moved.moved, proportion);
}

void ZVDocumentSoundView::moveArrow(bool right, Qt::KeyboardModifiers modifiers)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const ZVSoundSelection selection = current->sound().selection();
    const auto mask = selection.mask();
    const auto shift = Qt::ShiftModifier, alt = Qt::AltModifier, ctrl = Qt::ControlModifier;
    modifiers &= shift | alt | ctrl | Qt::MetaModifier;
    if (modifiers == Qt::NoModifier) {
        const Frame to = right ? (selection.isEmpty() ? nextTick(selection.end()) : selection.end())
                               : (selection.isEmpty() ? previousTick(selection.start()) : selection.start());
        setSelectionShowing(ZVSoundSelection::caret(to, mask), to, right ? 0.8 : 0.2);
        selMode_ = 0;
    } else if (modifiers == shift) {
        extendBy(
            right, [this, right](Frame p) { return right ? nextTick(p) : previousTick(p); },
            right ? 0.8 : 0.2);
    } else if (modifiers == alt) {
        const Frame to = right ? nextMarker(selection.end()) : previousMarker(selection.start());
        setSelectionShowing(ZVSoundSelection::caret(to, mask), to, right ? 0.8 : 0.2);
    } else if (modifiers == (shift | alt)) {
        extendBy(
            right, [this, right](Frame p) { return right ? nextMarker(p) : previousMarker(p); },
            right ? 0.8 : 0.2);
    } else if (modifiers == ctrl) {
        // Usually the menu's shortcut for winding takes this first.
        selectionToMarker(right);
    }
}

void ZVDocumentSoundView::keyPressEvent(QKeyEvent* event)
{
    const TrackPtr current = track();
    if (!current || !sound()) {
        ZVSoundView::keyPressEvent(event);
        return;
    }
    ZVSound& sound = current->sound();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const Frame step = hand::keyStep(zoomLevel());
    const Frame length = sound.length();
    const ZVSoundSelection selection = sound.selection().clampedTo(length);
    const auto mask = selection.mask();
    const bool playing = host().isPlaying();

    switch (event->key()) {
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Shift:
    case Qt::Key_Control: showCursorFor(modifiers); break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (playing || chans() != 2)
            break;
        const bool up = event->key() == Qt::Key_Up;
        const bool first = selection.channelSelected(0), second = selection.channelSelected(1);
        ZVSoundSelection chosen = selection;
        if (first && second)
            chosen.setMask(up ? 1 : 2);
        else if (up ? second : first)
            chosen.setAllChannels();
        sound.setSelection(chosen);
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (playing)
            event->key() == Qt::Key_Left ? host().fastRewind() : host().fastForward();
        else
            moveArrow(event->key() == Qt::Key_Right, modifiers);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (modifiers != Qt::AltModifier)
            break;
        {
            const Frame to = event->key() == Qt::Key_Home ? 0 : length;
            setSelectionShowing(ZVSoundSelection::caret(to, mask), to, 0.8);
        }
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (modifiers == Qt::ShiftModifier && shownEnvelope()) {
            if (!host().mayEditByHand())
                return;
            ZVVolumeList envelope = current->envelopes()[*shownEnvelope()];
            if (!envelope.volumesFrom(selection.start() + 1, selection.end() - 1).isEmpty()) {
                envelope.removeVolumes(selection.start() + 1, selection.end() - 1);
                envelope.ensureBoundariesFor(current->clips());
                current->setEnvelope(envelope, localized("Delete Points"));
            }
            return;
        }
        break;
    default: break;
    }

    // The typed character, so that the brackets work on any keyboard layout.
    const QString text = event->text();
    const QChar key = text.isEmpty() ? QChar() : text.front();
    const auto caretOr = [&](Frame caret, Frame otherwise) {
        return selection.isEmpty() ? ZVSoundSelection::caret(caret, mask)
                                   : ZVSoundSelection::caret(otherwise, mask);
    };
    switch (key.unicode()) {
    case 'M':
    case 'm': {
        const Markers added = markSelection();
        if (key == 'M' && added.size() == 1)
            host().editMarker(added.front(), true);
        return;
    }
    case 'P':
    case 'p':
        if (ZVMarkerList* list = host().markers()) {
            const ZVMarker marker = list->markerAt(std::max<Frame>(0, host().playerPos()));
            list->addMarker(marker);
            if (key == 'P')
                host().editMarker(marker, false);
        }
        return;
    case '[': {
        const ZVSoundSelection caret =
            caretOr(std::max<Frame>(0, selection.start() - step), selection.start());
        setSelectionShowing(caret, caret.start(), 0.8);
        selMode_ = 0;
        return;
    }
    case ']': {
        const ZVSoundSelection caret = caretOr(std::min(length, selection.end() + step), selection.end());
        setSelectionShowing(caret, caret.start(), 0.8);
        selMode_ = 0;
        return;
    }
    case 'a': {
        const Frame start = std::max<Frame>(0, selection.start() - step);
        sound.setSelection(adjustSelection(selection.isEmpty()
                                               ? ZVSoundSelection::caret(start, mask)
                                               : ZVSoundSelection(start, selection.end(), mask)));
        return;
    }
    case 'd':
        // The end never passes the start.
        sound.setSelection(
            adjustSelection({selection.start(), std::max(selection.start(), selection.end() - step), mask}));
        return;
    case 'f': {
        if (selection.isEmpty()) {
            sound.setSelection(
                adjustSelection(ZVSoundSelection::caret(std::min(length, selection.start() + step), mask)));
        } else {
            sound.setSelection(
                adjustSelection({selection.start(), std::min(length, selection.end() + step), mask}));
        }
        return;
    }
    case 's':
        sound.setSelection(
            adjustSelection({std::min(selection.end(), selection.start() + step), selection.end(), mask}));
        return;
    case 'g': defaults().setValue(gridStatusKey, (defaults().intForKey(gridStatusKey) + 1) % 3); return;
    case 'h':
        defaults().setValue(setting::drawSelectionStatus,
                            !defaults().boolForKey(setting::drawSelectionStatus));
        return;
    case '{':
        extendBy(
            false, [step](Frame p) { return p - step; }, 0.2);
        return;
    case '}':
        extendBy(
            true, [step](Frame p) { return p + step; }, 0.8);
        return;
    default: break;
    }
    ZVSoundView::keyPressEvent(event);
}

void ZVDocumentSoundView::selectionToMarker(bool towardsEnd)
{
    const TrackPtr current = track();
    if (!current)
        return;
    const Frame o = current->offset();
    ZVSoundSelection selection = current->sound().selection();
    const ZVMarkerList* list = host().markers();
    const ClipLayout clips = current->clips();
    if (towardsEnd) {
        const auto marker = list ? list->markerAfter(selection.end() + o) : std::nullopt;
        selection.setEnd(marker ? marker->position - o : clips.gapStartAfter(selection.end()));
    } else {
        const auto marker = list ? list->markerBefore(selection.start() + o) : std::nullopt;
        selection = {marker ? marker->position - o : clips.gapEndBefore(selection.start()), selection.end(),
                     selection.mask()};
    }
    selection = adjustSelection(selection);
    current->sound().setSelection(selection);
    host().showPosition((towardsEnd ? selection.end() : selection.start()) + o, towardsEnd ? 0.8 : 0.2);
}

Frame ZVDocumentSoundView::nextMarker(Frame frame) const
{
    const TrackPtr current = track();
    if (!current)
        return frame;
    const Frame o = current->offset();
    const ZVMarkerList* list = host().markers();
    const auto marker = list ? list->markerAfter(frame + o) : std::nullopt;
    const Frame a = marker ? marker->position - o : current->sound().length();
    return std::clamp<Frame>(std::min(a, current->clips().gapBoundaryAfter(frame + 1)), 0,
                             current->sound().length());
}

Frame ZVDocumentSoundView::previousMarker(Frame frame) const
{
    const TrackPtr current = track();
    if (!current)
        return frame;
    const Frame o = current->offset();
    const ZVMarkerList* list = host().markers();
    const auto marker = list ? list->markerBefore(frame + o) : std::nullopt;
    const Frame a = marker ? marker->position - o : 0;
    return std::clamp<Frame>(std::max(a, current->clips().gapBoundaryBefore(frame - 1)), 0,
                             current->sound().length());
}

namespace {

/// The ruler's step between ticks in frames and the track's offset, where a track has ticks.
std::optional<std::pair<double, double>> tickGrid(const TrackPtr& track, double framesPerPoint)
{
    if (!track)
        return std::nullopt;
    const TickSpacing spacing = ZVSoundUnitManager::sharedInstance().scaleSpacings(
        200 * framesPerPoint, track->sound().data().quality().rate, track->beats());
    const double step = spacing.frames / std::max(1, spacing.subSampling);
    if (!(step > 0))
        return std::nullopt;
    return std::pair(step, double(track->offset()));
}

} // namespace

Frame ZVDocumentSoundView::nextTick(Frame p) const
{
    const TrackPtr current = track();
    const auto grid = tickGrid(current, zoomLevel());
    if (!grid)
        return p;
    const auto [step, s] = *grid;
    const Frame t = Frame(std::trunc((std::trunc((s + double(p) + 1) / step) + 1) * step + 0.5) - s);
    const Frame marker = nextMarker(p);
    return std::min(current->sound().length(), p < marker && marker < t ? marker : t);
}

Frame ZVDocumentSoundView::previousTick(Frame p) const
{
    const TrackPtr current = track();
    const auto grid = tickGrid(current, zoomLevel());
    if (!grid)
        return p;
    const auto [step, s] = *grid;
    Frame t = Frame(std::trunc(std::trunc((s + double(p) - 1) / step) * step + 0.5) - s);
    if (t == p)
        t = Frame(std::trunc(double(t) - step));
    const Frame marker = previousMarker(p);
    if (marker < p && t < marker)
        t = marker;
    // Within the sound: a caret before the track's start would leave it.
    return std::max<Frame>(0, t);
}
