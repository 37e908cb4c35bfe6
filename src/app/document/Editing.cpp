// The commands that change the samples of the current track: delete, silence, crop and bounce.

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Threads.h"

void ZVSoundDocument::runEdit(const QString& name, const TrackEditWork& edit, bool moveToSelection)
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    // The person may change the selection while the task waits for its turn.
    const ZVSoundSelection selection = track->sound().selection();
    runTask(
        name, [track, selection, edit](ZVProcessing& task) { edit(track, selection, task); },
        [this, track, moveToSelection](TaskOutcome) {
            if (moveToSelection && !isClosed())
                emit showSelection(track->sound().selection(), track->offset());
        });
}

bool ZVSoundDocument::hasSelection() const
{
    return currentTrack_ && currentTrack_->sound().selection().length() > 0;
}

void ZVSoundDocument::registerEditCommands()
{
    const auto editing = [this](const Command& command, std::function<void()> perform,
                                std::function<bool()> enabled) {
        handleCommand(this, command, std::move(perform),
                      [this, enabled] { return !savingNow_ && enabled(); });
    };
    const auto withSelection = [this] { return hasSelection(); };

    editing(
        command::clear,
        [this] {
            runEdit(
                localized("Delete"),
                [](const TrackPtr& track, const ZVSoundSelection& range, ZVProcessing& task) {
                    track->clear(range, task);
                },
                true);
        },
        withSelection);

    editing(
        command::silence,
        [this] {
            runEdit(localized("Generate Silence"), [](const TrackPtr& track, const ZVSoundSelection& range,
                                                      ZVProcessing& task) { track->silence(range, task); });
        },
        withSelection);

    editing(
        command::crop,
        [this] {
            runEdit(
                localized("Crop"),
                [](const TrackPtr& track, const ZVSoundSelection& range, ZVProcessing& task) {
                    TrackEdit edit(track, range, task);
                    ZVSoundSelection kept = range;
                    kept.setAllChannels();
                    // The clip around the selection; other clips stay as they are.
                    const ZVSoundSelection clip = edit.clips().extendSelection(kept, Frame(1) << 48);
                    edit.clear({kept.end(), clip.end()});
                    task.startNextTask();
                    edit.clear({clip.start(), kept.start()});
                    edit.select({clip.start(), clip.start() + kept.length(), range.mask()});
                    edit.commit(localized("Crop"));
                },
                true);
        },
        withSelection);

    editing(
        command::duplicateTrack,
        [this] {
            copyTrack(currentTrack_, int(std::ranges::find(tracks_, currentTrack_) - tracks_.begin()));
        },
        [this] { return currentTrack_ && currentTrack_->sound().length() > 0; });
    editing(
        command::flattenTrack, [this] { bounceTrack(); },
        [this] { return currentTrack_ && currentTrack_->sound().length() > 0; });
}

void ZVSoundDocument::copyTrack(const TrackPtr& source, int index)
{
    if (!source)
        return;
    // In the document's rate and sample size, which its last track sets.
    ZVSoundQuality quality = source->sound().quality();
    const double oldRate = quality.rate;
    quality.rate = float(rate());
    quality.bytes = tracks_.back()->sound().quality().bytes;
    runTask(localized("Copy track"), [this, source, index, quality, oldRate](ZVProcessing& task) {
        SoundData sound =
            SoundData::fromSource(ZVSoundReader::readSound(source->sound().data()), quality, task);
        task.throwIfCancelled();
        const double ratio = quality.rate / oldRate;
        inMain([&] {
            if (isClosed())
                return;
            const TrackPtr copy = ZVTrack::trackForSound(sound);
            copy->metadata().setObjects(source->metadataObjects());
            copy->setOffset(Frame(double(source->offset()) * ratio + 0.5));
            copy->setEnvelopes(source->envelopes().scaled(source->sound().length(), sound.length()));
            copy->setGaps(source->clips().scaledTo(sound.length()).gaps());
            addTrack(copy, index);
        });
    });
}

void ZVSoundDocument::bounceTrack()
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    runTask(localized("Bounce Track"), [this, track](ZVProcessing& task) {
        auto reader = ZVTrackVolumeReader::readTrack(*track);
        reader->setApplyEffects(true);
        SoundPtr sound = ZVSound::soundFromSource(reader, track->sound().quality(), task);
        task.throwIfCancelled();
        inMain([&] {
            if (isClosed())
                return;
            TrackPtr bounced = ZVTrack::trackForSound(sound);
            bounced->setOffset(track->offset());
            replaceTracks({track}, {bounced}, localized("Bounce Track"));
        });
    });
}
