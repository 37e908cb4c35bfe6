#pragma once

#include "framework/playback/OutputRouting.h"
#include "platform/devices/AudioBlock.h"

#include <cstdint>
#include <vector>

// How a recording's channels are gathered from an input device and laid out on an output device.

/// The channels recorded in a configuration: 1 for 0 to 2, 2 for 3 and 4, configuration - 2 for 5 to 8, and
/// none for a negative one.
int channelsForConfiguration(int configuration);

/// Which input channels feed each output channel. A channel fed by several gets their sum at full gain.
class Crosspoints {
public:
    Crosspoints() = default;
    Crosspoints(int inputs, int outputs)
        : inputs_(inputs)
        , outputs_(outputs)
        , on_(std::size_t(inputs * outputs))
    {
    }

    int inputs() const { return inputs_; }
    int outputs() const { return outputs_; }
    bool at(int input, int output) const { return on_[index(input, output)]; }
    /// Ignores channels beyond the matrix.
    void connect(int input, int output);

    /// `out` has `outputs()` channels and as many frames as `in`, which has `inputs()` channels. An output
    /// with one input is an exact copy of it. Allocates nothing.
    void mix(AudioBlock in, AudioBlock out) const;

    bool operator==(const Crosspoints&) const = default;

private:
    std::size_t index(int input, int output) const
    {
        return std::size_t(input) * std::size_t(outputs_) + std::size_t(output);
    }

    int inputs_ = 0;
    int outputs_ = 0;
    std::vector<std::uint8_t> on_;
};

/// The input's channels to the configuration's, by the kinds of speaker of the input's map.
Crosspoints inputCrosspoints(int configuration, const ChannelMap& inputMap, int inputChannels);
/// The configuration's channels to the output's, by the kinds of speaker of the output's map.
Crosspoints outputCrosspoints(int configuration, const ChannelMap& outputMap, int outputChannels);

/// The map that routes an input device: the one given, else the one stored for the device's type, made to
/// fit the device's channels. A given map that does not fit is replaced by the default one, which is also
/// stored under the bare `setting::inputMap`.
ChannelMap inputMapFor(const DKDevice& device, const std::optional<ChannelMap>& given);
