#include "app/document/ZVTrackProxy.h"

#include "framework/core/MetadataKeys.h"

ZVSoundProxy::ZVSoundProxy(const SoundData& data, Frame start, Frame end)
    : data_(data.slice(start, end))
    , start_(start)
    , end_(end)
{
}

namespace {

/// The range in the track's own frames, within its sound.
Frame soundFrame(const ReadableTrack& track, Frame documentFrame)
{
    return std::clamp(documentFrame - track.offset(), Frame(0), track.sound().length());
}

} // namespace

ZVTrackProxy::ZVTrackProxy(ReadableTrackPtr track, Frame start, Frame end)
    : track_(std::move(track))
    , start_(start)
    , sound_(track_->sound().data(), soundFrame(*track_, start), soundFrame(*track_, std::max(start, end)))
    , metadata_(track_->metadataObjects())
{
    metadata_.remove(meta::markerList);
}

Frame ZVTrackProxy::offset() const
{
    return track_->offset() < start_ ? 0 : track_->offset() - start_;
}

Gaps ZVTrackProxy::gaps() const
{
    return track_->clips().slice(sound_.start(), sound_.end()).gaps();
}

Envelopes ZVTrackProxy::envelopes() const
{
    return track_->envelopes().slice(sound_.start(), sound_.end());
}
