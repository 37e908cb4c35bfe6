#include "framework/playback/ZVTrackVolumeReader.h"

ZVTrackVolumeReader::ZVTrackVolumeReader(const ReadableTrack& track, Frame start, Frame end, bool forceStereo)
    : TrackSource(start, end)
    , state_(track)
    , trackEffects_(track.effects())
    , forceStereo_(forceStereo)
{
}

std::shared_ptr<ZVTrackVolumeReader> ZVTrackVolumeReader::readTrack(const ReadableTrack& track, Frame start,
                                                                    Frame end, bool forceStereo)
{
    return std::make_shared<ZVTrackVolumeReader>(track, start, end, forceStereo);
}

std::shared_ptr<ZVTrackVolumeReader> ZVTrackVolumeReader::readTrack(const ReadableTrack& track)
{
    return readTrack(track, track.offset(), track.endPos());
}

void ZVTrackVolumeReader::setApplyEffects(bool apply)
{
    state_.effects = apply ? copyEffects(trackEffects_) : TrackEffects();
}

DKStreamDescription ZVTrackVolumeReader::format() const
{
    DKStreamDescription format = state_.data.quality().format();
    if (forceStereo_)
        format.channelsPerFrame = 2;
    return TrackRenderer::isTransparent(state_, format.channelsPerFrame) ? format : format.native();
}
