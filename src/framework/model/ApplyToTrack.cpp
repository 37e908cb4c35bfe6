#include "framework/model/ApplyToTrack.h"

#include "framework/core/Strings.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSoundMerger.h"
#include "framework/model/ZVSoundReader.h"

void applyToTrack(const EffectFactory& makeEffect, ZVTrack& track, const ZVSoundSelection& range,
                  ZVProcessing& task)
{
    TrackEdit edit(track.shared_from_this(), range, task);
    task.setTaskName(localized("Process sound"));

    const auto target =
        range.isEmpty() ? edit.clips().extendedSelection(range) : range.clampedTo(edit.data().length());
    const auto widened = edit.clips().extendSelection(target, edit.smartEditLength());
    const SourcePtr effect = makeEffect(edit.data(), widened);

    ZVSoundQuality quality = edit.data().quality();
    if (const int selected = target.channelsAffected(quality.channels);
        effect->format().channelsPerFrame == selected)
        quality.channels = selected;

    edit.replace(target, SoundData::fromSource(effect, quality, task),
                 {.marginBefore = target.start() - widened.start(),
                  .marginAfter = widened.end() - target.end(),
                  .keepsGaps = true});
    task.throwIfCancelled();
    edit.commit(effect->effectName().isEmpty() ? localized("Effect") : effect->effectName());
}

void applyToTrack(const std::shared_ptr<ZVBasicAudioTransformer>& transformer, ZVTrack& track,
                  const ZVSoundSelection& range, ZVProcessing& task)
{
    const auto connect = [&](const SoundData& sound, const ZVSoundSelection& widened) {
        const SourcePtr reader = ZVSoundReader::readSound(sound, widened);
        transformer->setSource(reader);

        const int channels = sound.quality().channels;
        if (widened.leavesOutChannels(channels)
            && transformer->format().channelsPerFrame == widened.numberSelected(channels))
            transformer->setSource(pickSelectedChannels(reader, widened));
        return transformer;
    };
    applyToTrack(EffectFactory(connect), track, range, task);
}
