#pragma once

#include "platform/devices/AudioBlock.h"

/// The frames [start, end) of some of a sound's channels. An empty one is the caret.
class ZVSoundSelection {
public:
    /// Bit n is channel n. Channels beyond the sixteenth are selected only together with all others.
    using Mask = std::uint16_t;
    static constexpr Mask allChannels = 0xFFFF;

    ZVSoundSelection() = default;
    /// The two frames may come in either order.
    ZVSoundSelection(Frame from, Frame to, Mask mask = allChannels)
        : start_(std::min(from, to))
        , end_(std::max(from, to))
        , mask_(mask)
    {
    }
    static ZVSoundSelection caret(Frame position, Mask mask = allChannels)
    {
        return {position, position, mask};
    }

    Frame start() const { return start_; }
    Frame end() const { return end_; }
    Frame length() const { return end_ - start_; }
    Frame center() const { return start_ + length() / 2; }
    bool isEmpty() const { return start_ == end_; }

    /// Takes the end along when it would lie before the start.
    void setStart(Frame start) { *this = {start, std::max(start, end_), mask_}; }
    /// Never goes below the start.
    void setEnd(Frame end) { end_ = std::max(start_, end); }
    void setLength(Frame length) { setEnd(start_ + length); }

    ZVSoundSelection shiftedBy(Frame frames) const { return {start_ + frames, end_ + frames, mask_}; }
    /// What lies within a sound of that length.
    ZVSoundSelection clampedTo(Frame length) const
    {
        return {std::clamp<Frame>(start_, 0, length), std::clamp<Frame>(end_, 0, length), mask_};
    }

    Mask mask() const { return mask_; }
    void setMask(Mask mask) { mask_ = mask; }
    void setAllChannels() { mask_ = allChannels; }

    bool channelSelected(int channel) const
    {
        return channel < maskBits ? mask_ >> channel & 1 : mask_ == allChannels;
    }
    int numberSelected(int channels) const
    {
        int count = 0;
        for (int channel = 0; channel < channels; ++channel)
            count += channelSelected(channel);
        return count;
    }
    /// How many of that many channels an edit works on: with none selected, all.
    int channelsAffected(int channels) const
    {
        const int count = numberSelected(channels);
        return count > 0 ? count : channels;
    }
    bool leavesOutChannels(int channels) const { return channelsAffected(channels) < channels; }

    bool operator==(const ZVSoundSelection&) const = default;

private:
    static constexpr int maskBits = 16;

    Frame start_ = 0;
    Frame end_ = 0;
    Mask mask_ = allChannels;
};
