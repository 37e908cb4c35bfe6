#include "framework/playback/PlaybackOutput.h"

#include "framework/core/Strings.h"
#include "framework/playback/OutputRouting.h"
#include "framework/playback/ZVPlaybackRecorderDelegate.h"
#include "framework/playback/ZVStreamer.h"
#include "platform/system/Clock.h"

#include <cmath>

namespace {

/// Longer than the time between two looks at a meter, so that no peak is missed.
constexpr double levelSeconds = 0.03;

} // namespace

PlaybackOutput::PlaybackOutput(const DKDevice& device)
    : renderer_(device.nominalSampleRate())
    , stream_(device, localized("Playback"),
              [this](AudioBlock block, Frame firstFrame) { render(block, firstFrame); })
{
}

Frame PlaybackOutput::audibleFrame() const
{
    return stream_.frameAtTime(microsecondsSinceBoot());
}

void PlaybackOutput::play(std::shared_ptr<Passage> passage, double fadeSeconds)
{
    DKStream::betweenCallbacks([&] { passage = renderer_.play(std::move(passage), fadeSeconds); });
}

void PlaybackOutput::setTaps(ZVPlaybackRecorderDelegate* delegate, ZVStreamer* streamer)
{
    DKStream::betweenCallbacks([&] {
        delegate_ = delegate;
        streamer_ = streamer;
    });
}

void PlaybackOutput::updateRouting()
{
    const ChannelMap map = outputMapFor(stream_.device());
    const std::array channels{channelForType(map, channelMap::frontLeft),
                              channelForType(map, channelMap::frontRight)};
    DKStream::betweenCallbacks([&] { channels_ = channels; });
}

float PlaybackOutput::level(int side) const
{
    const Frame audible = audibleFrame();
    const Frame earliest = audible - Frame(levelSeconds * stream_.device().nominalSampleRate());

    float peak = 0;
    for (Frame run = std::max<Frame>(earliest / peakFrames, 0); run <= audible / peakFrames; ++run)
        peak = std::max<float>(peak, peaks_[std::size_t(side)][std::size_t(run % peakCount)]);
    return peak;
}

void PlaybackOutput::render(AudioBlock block, Frame firstFrame)
{
    const AudioBlock stereo = stereo_.block().first(block.frames());
    renderer_.render(stereo, firstFrame);
    measure(stereo, firstFrame);
    route(stereo, block);

    if (delegate_)
        delegate_->willPlaySamples(stereo, stream_.timeOfFrame(firstFrame));
    if (streamer_)
        streamer_->pushData(stereo);
}

void PlaybackOutput::measure(AudioBlock stereo, Frame firstFrame)
{
    for (Frame done = 0; done < stereo.frames();) {
        const auto [run, offset] = std::div(firstFrame + done, peakFrames);
        const AudioBlock part = stereo.slice(done, std::min(peakFrames - offset, stereo.frames() - done));
        for (const int side : {0, 1}) {
            auto& stored = peaks_[std::size_t(side)][std::size_t(run % peakCount)];
            float peak = offset == 0 ? 0 : stored.load();
            for (const float sample : part.channel(side))
                peak = std::max(peak, std::abs(sample));
            stored = peak;
        }
        done += part.frames();
    }
}

void PlaybackOutput::route(AudioBlock stereo, AudioBlock block) const
{
    const float share = channels_[0] == channels_[1] ? 0.5f : 1.0f;
    for (const int side : {0, 1}) {
        const auto target = block.channel(channels_[std::size_t(side)]);
        std::ranges::transform(target, stereo.channel(side), target.begin(),
                               [share](float sum, float sample) { return sum + sample * share; });
    }
}
