// Where the window's commands are registered, each topic's in its own file, and the window's own: the
// view, the play head and undo.

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVSoundView.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/window/ZVBurningController.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"

#include <QLineEdit>
#include <QToolBar>

#include <cmath>

void ZVSoundWindowController::registerCommands()
{
    registerMarkerCommands();
    registerMarkerFileCommands();
    auto* burning = new ZVBurningController(document_, this);
    handleCommand(this, command::burnDocument, [burning] { burning->burnDocument(); });
    registerQualityCommand();
    registerFindMaxCommand();
    registerClipCommands();
    registerExportCommands();
    registerTrackCommands();
    const auto withSound = [this] { return document_.length() > 0; };
    handleCommand(
        this, command::zoomIn, [this] { zoomIn(); }, withSound);
    handleCommand(
        this, command::zoomOut, [this] { zoomOut(); }, withSound);
    handleCommand(
        this, command::fitSoundToView, [this] { fitSoundToView(); }, withSound);
    handleCommand(this, command::printDocument, [this] { printDocument(); });
    // Escape ends the editing of a track's name: that track becomes current, and the keys go to its waveform.
    handleCommand(this, command::makeCurrentTrackKey, [this] {
        if (auto* field = qobject_cast<QLineEdit*>(focusWidget())) {
            for (const auto& [track, view] : trackViews_)
                if (view->isAncestorOf(field))
                    document_.setCurrentTrack(track);
        }
        if (ZVTrackView* view = viewForTrack(document_.currentTrack()))
            view->soundView()->setFocus();
    });
    handleCommand(
        this, command::resetVerticalZoom, [this] { setMagnification(0); },
        [this] { return magnification_ > 0; });
    handleCommand(
        this, command::jumpToSelection,
        [this] {
            if (const TrackPtr track = document_.currentTrack())
                jumpTo(track->sound().selection(), track->offset());
        },
        [this] {
            return document_.currentTrack() && !document_.currentTrack()->sound().selection().isEmpty();
        });
    handleCommand(
        this, command::jumpToPlaypos,
        [this] { scrollTo(double(transport_->playerPos()) - std::trunc(display() * 0.5)); }, withSound);
    handleCommand(
        this, command::goFullScreen, [this] { isFullScreen() ? showNormal() : showFullScreen(); },
        [this] { return CommandState(true).checkedIf(isFullScreen()); });
    handleCommand(
        this, command::toggleWholeView, [this] { toggleWholeView(true); },
        [this] {
            // Shown over a sound too short for it, the strip would hold only the notice that says so.
            return CommandState(wholeView_->longEnough() || wholeViewShown())
                .titled(localized(wholeViewShown() ? "Hide Whole Sound" : "Show Whole Sound"));
        });
    // The bar with the scrubber and the tempo, hidden at first.
    handleCommand(
        this, command::toggleTransportBar, [this] { transportBar_->setVisible(transportBar_->isHidden()); },
        [this] {
            return CommandState(true).titled(localized(
                transportBar_ && !transportBar_->isHidden() ? "Hide Transport Bar" : "Show Transport Bar"));
        });
    handleCommand(
        this, command::fastForward, [this] { fastForward(); }, [this] { return document_.isPlaying(); });
    handleCommand(
        this, command::fastRewind, [this] { fastRewind(); }, withSound);
    handleCommand(
        this, command::insertionToPlayHead, [this] { insertionToPlayHead(); }, withSound);
    handleCommand(
        this, command::playHeadToInsertion, [this] { playHeadToInsertion(); }, withSound);
    handleCommand(
        this, command::undo, [this] { document_.undoManager().undo(); },
        [this] {
            const auto& undo = document_.undoManager();
            return CommandState(undo.canUndo()).titled(localized("Undo %@", undo.undoActionName()));
        });
    handleCommand(
        this, command::redo, [this] { document_.undoManager().redo(); },
        [this] {
            const auto& undo = document_.undoManager();
            return CommandState(undo.canRedo()).titled(localized("Redo %@", undo.redoActionName()));
        });
}

// The play head

void ZVSoundWindowController::fastForward()
{
    transport_->fastForward();
}

void ZVSoundWindowController::fastRewind()
{
    if (document_.isPlaying())
        return transport_->fastRewind();
    const TrackPtr track = document_.currentTrack();
    const Frame start = track ? track->offset() + track->sound().selection().start() : 0;
    transport_->setPlayerPos(start < transport_->playerPos() ? start : 0);
}

void ZVSoundWindowController::insertionToPlayHead()
{
    const TrackPtr track = document_.currentTrack();
    if (!track)
        return;
    Frame position = transport_->playerPos() - track->offset();
    if (document_.isPlaying())
        position -= Frame(0.06 * track->sound().quality().rate);
    track->sound().setSelection(ZVSoundSelection::caret(position, track->sound().selection().mask()));
}

void ZVSoundWindowController::playHeadToInsertion()
{
    if (const TrackPtr track = document_.currentTrack())
        transport_->setPlayerPos(track->offset() + track->sound().selection().start());
}
