// The clip and gap commands that act at the caret of the current track.

#include "app/document/ZVSoundDocument.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"

namespace {

/// The gap the caret lies in, or else the nearest one before it, or after it.
std::optional<Gap> gapAtCaret(const TrackPtr& track)
{
    if (!track)
        return std::nullopt;
    const Frame caret = track->sound().selection().start();
    const ClipLayout clips = track->clips();
    for (const Gap& gap : track->gaps())
        if (gap.pos <= caret && caret <= gap.end())
            return gap;
    if (const auto before = clips.gapBefore(caret))
        return before;
    return clips.gapAfter(caret);
}

} // namespace

void ZVSoundWindowController::registerClipCommands()
{
    handleCommand(
        this, command::lockGap,
        [this] {
            const TrackPtr track = document_.currentTrack();
            const auto gap = gapAtCaret(track);
            if (!gap)
                return;
            Gaps gaps = track->gaps();
            const qsizetype index = gaps.indexOf(*gap);
            if (index < 0)
                return;
            gaps[index].locked = !gap->locked;
            track->setGaps(gaps, localized(gap->locked ? "Unlock Gap" : "Lock Gap"));
        },
        [this] {
            const auto gap = gapAtCaret(document_.currentTrack());
            return CommandState(gap.has_value())
                .titled(localized(gap && gap->locked ? "Unlock Gap" : "Lock Gap"));
        });
    handleCommand(
        this, command::deleteClip,
        [this] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return;
            // The clip around the caret becomes the selection, which the document deletes.
            track->sound().setSelection(track->extendedSelection());
            performCommand(command::clear, this);
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            return track && !track->gaps().isEmpty();
        });
}
