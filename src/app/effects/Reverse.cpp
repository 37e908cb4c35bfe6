#include "app/effects/Reverse.h"

#include "framework/core/Strings.h"
#include "framework/model/ApplyToTrack.h"

ZVReverseSoundReader::ZVReverseSoundReader(SoundData sound, const ZVSoundSelection& range)
    : sound_(std::move(sound))
    , start_(std::clamp<Frame>(range.start(), 0, sound_.length()))
    , end_(std::clamp<Frame>(range.end(), start_, sound_.length()))
    , position_(end_)
{
    setEffectName(localized("Reverse"));
}

Frame ZVReverseSoundReader::retrieveData(AudioBlock block)
{
    const Frame frames = std::min(block.frames(), position_ - start_);
    if (frames <= 0)
        return 0;
    const AudioBlock filled = block.first(frames);
    sound_.read(filled, position_ - frames);
    for (int channel = 0; channel < filled.channels(); ++channel)
        std::ranges::reverse(filled.channel(channel));
    position_ -= frames;
    return frames;
}

double ZVReverseSoundReader::approximatePos() const
{
    return end_ > start_ ? double(end_ - position_) / double(end_ - start_) : 1;
}

bool reverseTrack(ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task)
{
    if (track.sound().quality().channels > 2)
        return false;
    const auto makeReader = [](const SoundData& sound, const ZVSoundSelection& range) -> SourcePtr {
        return std::make_shared<ZVReverseSoundReader>(sound, range);
    };
    applyToTrack(makeReader, track, selection, task);
    return true;
}
