#pragma once

#include "framework/model/ReadableSound.h"
#include "framework/model/ZVSoundSelection.h"
#include "framework/pipeline/RangedSource.h"

/// A source over a range of a sound, as the sound was when the reader was made. It delivers all
/// channels; positions are the sound's frames.
class ZVSoundReader final : public RangedSource {
public:
    /// The range is cut to the frames that exist.
    ZVSoundReader(SoundData data, Frame start, Frame end)
        : data_(std::move(data))
        , range_(ZVSoundSelection(start, std::max(start, end)).clampedTo(data_.length()))
        , position_(range_.start())
    {
    }

    static std::shared_ptr<ZVSoundReader> readSound(const SoundData& data, Frame start, Frame end)
    {
        return std::make_shared<ZVSoundReader>(data, start, end);
    }
    static auto readSound(const SoundData& data) { return readSound(data, 0, data.length()); }
    static auto readSound(const SoundData& data, const ZVSoundSelection& range)
    {
        return readSound(data, range.start(), range.end());
    }

    Frame startPos() const override { return range_.start(); }
    Frame endPos() const override { return range_.end(); }

    DKStreamDescription format() const override { return data_.quality().format(); }
    void start() override { position_ = range_.start(); }
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override { position_ = std::clamp(position, range_.start(), range_.end()); }
    Frame currentPos() const override { return position_; }

private:
    const SoundData data_;
    const ZVSoundSelection range_;
    std::atomic<Frame> position_;
};
