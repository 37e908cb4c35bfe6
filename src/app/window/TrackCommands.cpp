// The commands of a track's menu, for a row or for the current track, and the neighbour that a merge takes.

#include "app/document/TrackStructure.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVTrackView.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/ui/CommandTable.h"

void ZVSoundWindowController::performTrackCommand(TrackCommand command, const TrackPtr& track)
{
    // The row has made the track current.
    switch (command) {
    case TrackCommand::Delete:
        if (mayEditByHand())
            document_.removeTrack(track);
        return;
    case TrackCommand::Split: return splitTrack(document_, track);
    case TrackCommand::Export: return exportCurrentTrack();
    case TrackCommand::ConvertToMono: return convertTrackChannels(document_, track, false);
    case TrackCommand::ConvertToStereo: return convertTrackChannels(document_, track, true);
    case TrackCommand::Merge: return mergeTrack(document_, track);
    case TrackCommand::ApplyEnvelope: return document_.applyEnvelopes();
    case TrackCommand::ClearEnvelope:
        if (mayEditByHand())
            document_.clearEnvelopes();
        return;
    case TrackCommand::Characteristics: performCommand(command::characteristics, this); return;
    }
}

void ZVSoundWindowController::registerTrackCommands()
{
    // What the rows' track menus do, for the current track.
    const std::pair<const Command*, TrackCommand> rowCommands[] = {
        {&command::splitTrack, TrackCommand::Split},
        {&command::mergeTrack, TrackCommand::Merge},
        {&command::convertToMono, TrackCommand::ConvertToMono},
        {&command::convertToStereo, TrackCommand::ConvertToStereo},
    };
    for (const auto& [each, trackCommand] : rowCommands) {
        const TrackCommand rowCommand = trackCommand; // clang 14 cannot capture a structured binding
        handleCommand(
            this, *each,
            [this, rowCommand] {
                if (const TrackPtr track = document_.currentTrack())
                    performTrackCommand(rowCommand, track);
            },
            [this, rowCommand] {
                const TrackPtr track = document_.currentTrack();
                if (!track)
                    return CommandState(false);
                const TrackCommandState state = trackCommandState(rowCommand, track, *this);
                // The merge names the neighbour it would take.
                return rowCommand == TrackCommand::Merge ? CommandState(state.enabled).titled(state.title)
                                                         : CommandState(state.enabled);
            });
    }
    const std::pair<const Command*, int> newTracks[] = {
        {&command::newTrack, 0}, {&command::newMonoTrack, 1}, {&command::newStereoTrack, 2}};
    for (const auto& newTrack : newTracks)
        handleCommand(this, *newTrack.first,
                      [this, channels = newTrack.second] { addEmptyTrack(document_, channels); });
}

std::optional<std::pair<TrackPtr, bool>> ZVSoundWindowController::mergingTrackFor(const TrackPtr& track) const
{
    const Tracks& tracks = document_.tracks();
    const auto found = std::ranges::find(tracks, track);
    if (found == tracks.end())
        return std::nullopt;
    const auto partner = mergePartner(tracks, std::size_t(found - tracks.begin()));
    if (!partner)
        return std::nullopt;
    return std::pair{tracks[partner->index], partner->before};
}
