#include "framework/playback/MixTracks.h"

#include "framework/pipeline/ZVMixerSource.h"
#include "framework/playback/Panning.h"
#include "framework/playback/ZVTrackVolumeReader.h"

namespace {

bool needsStereo(const ReadableTracks& tracks)
{
    if (tracks.size() == 1 && tracks.front()->sound().format().channelsPerFrame > 1)
        return false;
    return std::ranges::any_of(tracks, [&](const ReadableTrackPtr& track) {
        return track->sound().format().channelsPerFrame > 1 || !track->pannings().isNeutral()
               || track->placementCode() != tracks.front()->placementCode();
    });
}

} // namespace

SourcePtr mixTracks(const ReadableTracks& tracks, Mixing mixing)
{
    if (tracks.empty())
        return std::make_shared<ZVMixerSource>(DKStreamDescription());

    Frame end = 0;
    for (const auto& track : tracks)
        end = std::max(end, track->endPos());
    const bool forceStereo = needsStereo(tracks);

    std::vector<SourcePtr> readers;
    for (const auto& track : tracks) {
        const auto reader = ZVTrackVolumeReader::readTrack(*track, 0, end, forceStereo);
        reader->setApplyEffects(true);
        if (mixing == Mixing::Plain && tracks.size() == 1)
            reader->setVolume(1);
        else if (track->isMuted())
            reader->setVolume(0);
        readers.push_back(reader);
    }

    if (readers.size() == 1)
        return readers.front();
    const DKStreamDescription format = readers.front()->format().native();
    return std::make_shared<ZVMixerSource>(format, std::move(readers));
}

float mixDownGain(const ReadableTracks& tracks)
{
    const bool stereo = needsStereo(tracks);
    float left = 0;
    float right = 0;
    for (const auto& track : tracks) {
        // A mono mix takes each track whole; in a stereo one, a mono track goes where its placement says.
        const bool placed = stereo && track->sound().format().channelsPerFrame == 1;
        const StereoGain share = placed ? placementGain(track->placementCode()) : StereoGain{};
        left += share.left;
        right += share.right;
    }
    return 1 / std::max({left, right, 1.0f});
}
