#include "framework/playback/ZVTrackReader.h"

ZVTrackReader::ZVTrackReader(ReadableTrackPtr track, Frame start, Frame end)
    : TrackSource(start, end)
    , track_(std::move(track))
    , format_{track_->sound().format().sampleRate, 2}
{
}

std::shared_ptr<ZVTrackReader> ZVTrackReader::readTrack(ReadableTrackPtr track, Frame start, Frame end)
{
    return std::make_shared<ZVTrackReader>(std::move(track), start, end);
}

Frame ZVTrackReader::retrieveData(AudioBlock block)
{
    TrackState state(*track_);
    state.effects = track_->effects();
    state.mask = mask_;
    if (mute_ || track_->isMuted())
        state.volume = 0;
    return render(state, block);
}
