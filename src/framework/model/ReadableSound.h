#pragma once

#include "framework/model/SoundData.h"

class ZVSoundReader;

/// A sound, or a view of one, for those who only read. Any thread.
///
/// Each call sees the sound as it is at that moment; to see one state throughout, keep `data()`.
class ReadableSound {
public:
    virtual ~ReadableSound() = default;

    /// A snapshot of the samples; cheap.
    virtual SoundData data() const = 0;

    ZVSoundQuality quality() const { return data().quality(); }
    DKStreamDescription format() const { return quality().format(); }
    Frame length() const { return data().length(); }

    /// Interleaved frames in the sound's quality; those before 0 and past the end are silent.
    void readData(std::span<std::byte> frames, Frame position) const { data().readData(frames, position); }
    std::shared_ptr<ZVSoundReader> readFrom(Frame from, Frame to) const;
};
