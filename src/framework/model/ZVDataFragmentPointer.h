#pragma once

#include "framework/model/SoundSummary.h"
#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSoundQuality.h"

#include <QVarLengthArray>

#include <optional>

/// One peak for each channel.
using Peaks = QVarLengthArray<SoundSummary::Peak, 4>;

/// Some consecutive frames of a shared fragment, or silence: what sounds are made of. A value.
///
/// Frames are never overwritten once written. A fragment only grows, into room that no pointer covers.
class ZVDataFragmentPointer {
public:
    static ZVDataFragmentPointer silence(Frame length);
    /// Over a new fragment with room for `capacity` frames, which starts with these.
    static ZVDataFragmentPointer allocate(const ZVSoundQuality& quality, Frame capacity,
                                          std::span<const std::byte> frames);
    /// The same for samples that are rounded to the quality, without dither, where they are to lie.
    static ZVDataFragmentPointer allocate(const ZVSoundQuality& quality, Frame capacity, AudioBlock frames);
    /// Over all of a finished fragment.
    static ZVDataFragmentPointer adopt(const ZVSoundQuality& quality,
                                       std::unique_ptr<ZVDataFragment> fragment, Frame length,
                                       SoundSummary summary);

    Frame length() const { return length_; }
    /// Of the fragment, in frames.
    Frame capacity() const;
    /// The frames between this pointer's end and the fragment's.
    Frame room() const { return store_ ? capacity() - offset_ - length_ : 0; }

    /// Positions count from this pointer's first frame and lie within it.
    void readData(std::span<std::byte> frames, Frame position) const;
    /// This pointer's frames where they lie in memory, else empty. They never change.
    std::span<const std::byte> framesInMemory() const;
    SoundSummary::Peak peak(int channel, Frame from, Frame to) const;
    /// Whether the summary was measured from the stored samples, so that for samples of up to 16 bits
    /// `peak` is their own largest magnitude, not a bound. Silence is exact.
    bool summaryIsExact() const;
    ZVDataFragmentPointer slice(Frame from, Frame to) const;

    /// This pointer followed by frames that fit its `room`; nothing if another sound used the room first.
    std::optional<ZVDataFragmentPointer> extendedBy(std::span<const std::byte> frames) const;
    std::optional<ZVDataFragmentPointer> extendedBy(AudioBlock frames) const;

private:
    struct Store;

    ZVDataFragmentPointer() = default;
    ZVDataFragmentPointer(std::shared_ptr<Store> store, Frame offset, Frame length);

    template <typename Frames>
    static ZVDataFragmentPointer allocateFor(const ZVSoundQuality& quality, Frame capacity, Frames frames);
    template <typename Frames>
    std::optional<ZVDataFragmentPointer> extendedWith(Frames frames) const;

    /// The frames of the fragment whose summary points lie wholly inside this pointer.
    Frame innerStart() const;
    Frame innerEnd() const;

    std::shared_ptr<Store> store_;
    Frame offset_ = 0;
    Frame length_ = 0;
    /// Measured for the frames before and after the inner ones, since their summary points also cover
    /// frames that were cut away.
    Peaks head_;
    Peaks tail_;
};
