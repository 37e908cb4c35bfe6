#include "app/document/TrackStructure.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "framework/playback/ZVTrackVolumeReader.h"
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

std::optional<MergePartner> mergePartner(const Tracks& tracks, std::size_t index)
{
    if (tracks.size() < 2 || index >= tracks.size())
        return std::nullopt;
    const auto channels = [&](std::size_t n) { return tracks[n]->sound().quality().channels; };
    if (index + 1 == tracks.size())
        return MergePartner{index - 1, true};
    if (index > 0 && channels(index + 1) != channels(index) && channels(index - 1) == channels(index))
        return MergePartner{index - 1, true};
    return MergePartner{index + 1, false};
}

int mergedChannels(const Tracks& tracks, const ZVTrack& master)
{
    const int code = master.placementCode().value_or(0);
    int channels = 1;
    for (const TrackPtr& track : tracks)
        if (track->placementCode().value_or(0) != code || code < track->sound().quality().channels)
            channels = 2;
    return channels;
}

void mergeTrack(ZVSoundDocument& document, const TrackPtr& master)
{
    const Tracks& all = document.tracks();
    const auto at = std::ranges::find(all, master);
    if (at == all.end())
        return;
    const auto partner = mergePartner(all, std::size_t(at - all.begin()));
    if (!partner)
        return;
    const Tracks merged =
        partner->before ? Tracks{all[partner->index], master} : Tracks{master, all[partner->index]};
    auto made = std::make_shared<TrackPtr>();
    document.runTask(
        localized("Merge tracks"),
        [merged, master, made](ZVProcessing& task) {
            const int channels = mergedChannels(merged, *master);
            Frame start = std::numeric_limits<Frame>::max();
            for (const TrackPtr& track : merged)
                start = std::min(start, track->offset());
            ZVSoundQuality quality = master->sound().quality();
            quality.channels = channels;
            std::vector<SourcePtr> sources;
            for (const TrackPtr& track : merged)
                sources.push_back(
                    ZVTrackVolumeReader::readTrack(*track, start, track->endPos(), channels == 2));
            auto mix = std::make_shared<ZVMixerSource>(quality.format(), std::move(sources));
            const TrackPtr track = ZVTrack::trackForSound(SoundData::fromSource(mix, quality, task));
            QVariantMap objects = master->metadataObjects();
            objects.remove(QStringLiteral("ZVGapsList"));
            if (channels == 1)
                objects.insert(trackKey::type, master->placementCode().value_or(0));
            else
                objects.remove(trackKey::type);
            track->metadata().setObjects(objects);
            track->setOffset(start);
            *made = track;
        },
        [&document, merged, made](TaskOutcome outcome) {
            if (outcome == TaskOutcome::Completed && *made && !document.isClosed())
                document.replaceTracks(merged, {*made}, localized("Merge tracks"));
        });
}

void addEmptyTrack(ZVSoundDocument& document, int channels)
{
    const TrackPtr model = document.currentTrack()     ? document.currentTrack()
                           : document.tracks().empty() ? nullptr
                                                       : document.tracks().front();
    ZVSoundQuality quality = model ? model->sound().quality() : ZVSoundQuality::defaultQuality();
    quality.channels = channels > 0 ? channels : (quality.channels == 1 ? 1 : 2);
    document.addTrack(ZVTrack::trackForSound(ZVSound::soundWithQuality(quality)));
}

int convertedPlacementCode(std::optional<int> code, bool stereo)
{
    const int old = code.value_or(-1);
    if (stereo)
        return old == 3 || old == 4 || old == 5 ? 1 : 0;
    return old == 1 ? 5 : 2;
}

void convertTrackChannels(ZVSoundDocument& document, const TrackPtr& track, bool stereo)
{
    if (!track)
        return;
    const QString name = localized(stereo ? "Convert to Stereo" : "Convert to Mono");
    auto made = std::make_shared<TrackPtr>();
    document.runTask(
        name,
        [track, made, stereo](ZVProcessing& task) {
            ZVSoundQuality quality = track->sound().quality();
            quality.channels = stereo ? 2 : 1;
            const TrackPtr converted = track->convertToQuality(quality, task);
            QVariantMap objects = converted->metadataObjects();
            objects.insert(trackKey::type, convertedPlacementCode(track->placementCode(), stereo));
            converted->metadata().setObjects(objects);
            *made = converted;
        },
        [&document, track, made, name](TaskOutcome outcome) {
            if (outcome == TaskOutcome::Completed && *made && !document.isClosed())
                document.replaceTracks({track}, {*made}, name);
        });
}
