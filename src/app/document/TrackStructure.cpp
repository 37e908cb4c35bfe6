#include "app/document/TrackStructure.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "platform/system/Threads.h"

std::vector<std::optional<int>> splitPlacementCodes(std::optional<int> code, int channels)
{
    const bool ordinary = code.value_or(0) == 0;
    std::vector<std::optional<int>> codes(std::size_t(std::max(channels, 0)));
    if (channels > 0)
        codes[0] = ordinary ? 0 : 2;
    if (channels > 1)
        codes[1] = ordinary ? 1 : 4;
    return codes;
}

Tracks splitIntoChannels(const ZVTrack& track, ZVProcessing& task)
{
    const SoundData data = track.sound().data();
    const int channels = data.quality().channels;
    ZVSoundQuality mono = data.quality();
    mono.channels = 1;
    const auto codes = splitPlacementCodes(track.placementCode(), channels);
    Tracks made;
    for (int c = 0; c < channels; ++c) {
        task.throwIfCancelled();
        auto converter = std::make_shared<ZVAudioConverter>(ZVSoundReader::readSound(data), mono.format());
        converter->setMixType(c);
        const TrackPtr part = track.copyWithSound(SoundData::fromSource(converter, mono, task));
        QVariantMap objects = part->metadataObjects();
        if (codes[std::size_t(c)])
            objects.insert(trackKey::type, *codes[std::size_t(c)]);
        else
            objects.remove(trackKey::type);
        part->metadata().setObjects(objects);
        made.push_back(part);
    }
    return made;
}

void splitTrack(ZVSoundDocument& document, const TrackPtr& track)
{
    if (!track || track->sound().quality().channels < 2)
        return;
    auto made = std::make_shared<Tracks>();
    document.runTask(
        localized("Split Track"),
        [track, made](ZVProcessing& task) { *made = splitIntoChannels(*track, task); },
        [&document, track, made](TaskOutcome outcome) {
            if (outcome == TaskOutcome::Completed && !made->empty() && !document.isClosed())
                document.replaceTracks({track}, *made, localized("Split Track"));
        });
}
