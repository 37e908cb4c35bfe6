// The commands that change the samples of the current track: delete, silence, crop and bounce.

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Threads.h"

#include <cmath>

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

void ZVSoundDocument::handleDocumentCommand(const Command& command, std::function<void()> perform,
                                            std::function<CommandState()> validate)
{
    // The write holds the samples, and what it marks saved must be what it wrote.
    handleCommand(this, command, std::move(perform), [this, validate = std::move(validate)] {
        return savingNow_ ? CommandState(false) : validate();
    });
}

void ZVSoundDocument::registerEditCommands()
{
    const auto editing = [this](const Command& command, std::function<void()> perform,
                                std::function<bool()> enabled) {
        handleDocumentCommand(command, std::move(perform), std::move(enabled));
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
        command::deleteAll, [this] { deleteAll(); }, withSelection);
    editing(
        command::deleteTrack, [this] { removeTrack(currentTrack_); },
        [this] { return currentTrack_ && tracks_.size() > 1 && mayEditByHand(); });
    const auto withSamples = [this] { return currentTrack_ && currentTrack_->sound().length() > 0; };
    // Raised volume and panning count too: rendering them changes the samples.
    const auto withEnvelope = [this, withSamples] {
        return withSamples() && !currentTrack_->envelopes().isNeutral();
    };
    const auto withPoints = [this, withSamples] {
        return withSamples() && !currentTrack_->envelopes().isPlain() && mayEditByHand();
    };
    editing(
        command::clearEnvelope, [this] { clearEnvelopes(); }, withPoints);
    editing(
        command::applyEnvelope, [this] { applyEnvelopes(); }, withEnvelope);
    editing(
        command::duplicateTrack,
        [this] {
            copyTrack(currentTrack_, int(std::ranges::find(tracks_, currentTrack_) - tracks_.begin()));
        },
        withSamples);
    editing(
        command::flattenToNew, [this] { bounceToNewDocument(); }, [this] { return length() > 0; });
    editing(
        command::flattenTrack, [this] { bounceTrack(); },
        [this, withSamples, withEnvelope] {
            return withEnvelope() || (withSamples() && !currentTrack_->effects().empty());
        });
}

void ZVSoundDocument::deleteAll()
{
    if (!currentTrack_)
        return;
    const ZVSoundSelection chosen = currentTrack_->sound().selection();
    const Frame from = currentTrack_->offset() + chosen.start();
    const Frame to = currentTrack_->offset() + chosen.end();
    const Tracks tracks = tracks_;
    runTask(localized("Delete all tracks"), [tracks, from, to](ZVProcessing& task) {
        std::vector<std::unique_ptr<TrackEdit>> edits;
        for (const TrackPtr& track : tracks) {
            // From where the range meets the track's sound, to the range's end or its clip's.
            const ClipLayout clips = track->clips();
            Frame start = from - track->offset();
            if (clips.posInGap(start))
                start = start < 0 ? 0 : clips.gapBoundaryAfter(start);
            const Frame length = to - (start + track->offset());
            if (start >= track->sound().length() || length <= 0)
                continue;
            ZVSoundSelection range = clips.extendSelection(ZVSoundSelection::caret(start), length);
            range.setStart(start);
            auto edit = std::make_unique<TrackEdit>(track, range, task);
            edit->clear(range);
            edits.push_back(std::move(edit));
        }
        TrackEdit::commit(edits, localized("Delete all tracks"));
    });
}

void ZVSoundDocument::applyEnvelopes()
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    runTask(localized("Apply envelope"), [this, track](ZVProcessing& task) {
        SoundData rendered =
            SoundData::fromSource(ZVTrackVolumeReader::readTrack(*track), track->sound().quality(), task);
        task.throwIfCancelled();
        const ZVSoundSelection all(0, track->sound().length());
        TrackEdit edit(track, all, task);
        edit.replace(all, rendered);
        // The samples now carry the envelope, which starts anew, flat: one step for both.
        inMain([&] {
            const UndoGroup step(&undo_, localized("Apply Envelopes"));
            edit.commit(localized("Apply Envelopes"));
            track->setEnvelopes(Envelopes().pinnedTo(track->clips()), localized("Apply Envelopes"));
        });
    });
}

void ZVSoundDocument::clearEnvelopes()
{
    if (currentTrack_)
        currentTrack_->setEnvelopes(Envelopes().pinnedTo(currentTrack_->clips()),
                                    localized("Clear Envelopes"));
}

void ZVSoundDocument::copyTrack(const TrackPtr& source, int index, std::function<void()> added)
{
    if (!source)
        return;
    // In the document's rate and sample size, which its last track sets.
    ZVSoundQuality quality = source->sound().quality();
    const double oldRate = quality.rate;
    quality.rate = float(rate());
    quality.bytes = tracks_.back()->sound().quality().bytes;
    // As the source is now: it may belong to another document, which goes on editing it.
    const TrackPtr taken = source->snapshot();
    runTask(localized("Copy track"), [this, taken, index, quality, oldRate, added](ZVProcessing& task) {
        const TrackPtr& source = taken;
        SoundData sound =
            SoundData::fromSource(ZVSoundReader::readSound(source->sound().data()), quality, task);
        task.throwIfCancelled();
        const double ratio = quality.rate / oldRate;
        inMain([&] {
            if (isClosed())
                return;
            const TrackPtr copy = ZVTrack::trackForSound(sound);
            copy->metadata().setObjects(source->metadataObjects());
            copy->setOffset(Frame(std::llround(double(source->offset()) * ratio)));
            copy->setEnvelopes(source->envelopes().scaled(source->sound().length(), sound.length()));
            copy->setGaps(source->clips().scaledTo(sound.length()).gaps());
            const UndoGroup step(&undo_, localized("Add Track"));
            addTrack(copy, index);
            if (added)
                added();
        });
    });
}

void ZVSoundDocument::bounceToNewDocument()
{
    const Tracks tracks = tracks_;
    const Frame end = length();
    if (tracks.empty() || end == 0)
        return;
    int channels = 1;
    for (const TrackPtr& track : tracks)
        channels = std::max(channels, track->sound().quality().channels);
    const bool stereo = channels == 2;
    const DKStreamDescription format{rate(), stereo ? 2 : channels};
    runTask(localized("Bounce to New Document"), [this, tracks, end, format, stereo](ZVProcessing& task) {
        std::vector<SourcePtr> sources;
        for (const TrackPtr& track : tracks) {
            auto reader = ZVTrackVolumeReader::readTrack(*track, 0, end, stereo);
            reader->setApplyEffects(true);
            sources.push_back(reader);
        }
        auto mix = std::make_shared<ZVMixerSource>(format, std::move(sources));
        SoundPtr sound =
            ZVSound::soundFromSource(mix, ZVSoundQuality::qualityWithFormat(mix->format()), task);
        task.throwIfCancelled();
        inMain([&] {
            if (isClosed())
                return;
            // Copies, so that neither document's later changes reach the other.
            auto document =
                std::make_unique<ZVSoundDocument>(Tracks{ZVTrack::trackForSound(sound)}, metadata_);
            document->markers().replaceMarkersWith(markers_.markers());
            document->undo_.removeAllActions();
            show(std::move(document));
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
