#include "app/recording/ZVRecorderSource.h"

#include "framework/core/SettingKeys.h"
#include "framework/playback/ChannelRouting.h"
#include "framework/playback/OutputRouting.h"
#include "platform/system/UserDefaults.h"

int ZVRecorderSource::channelsForConfiguration(int configuration)
{
    return ::channelsForConfiguration(configuration);
}

std::vector<int> ZVRecorderSource::busesForConfiguration(int configuration)
{
    if (configuration < 0)
        return {};
    if (configuration <= 2)
        return {1};
    if (configuration <= 4)
        return {2};
    static const std::vector<int> surround[] = {{2, 1}, {2, 2}, {2, 2, 1}, {2, 2, 1, 1}};
    return surround[std::min(configuration, 8) - 5];
}

ZVRecorderSource::ZVRecorderSource()
{
    format_ = DKStreamDescription{44100, channelsForConfiguration(configuration_)};
    defaults().observe({setting::outputDevice}, this, [this] { changeOutputDevice(); });
}

ZVRecorderSource::~ZVRecorderSource()
{
    running_ = false;
}

void ZVRecorderSource::setConfiguration(int configuration)
{
    configuration_ = configuration;
    format_.channelsPerFrame = channelsForConfiguration(configuration);
}

void ZVRecorderSource::setInterRate(double rate)
{
    format_.sampleRate = rate;
}

void ZVRecorderSource::setNotificationDelegate(ZVPlaybackRecorderDelegate* delegate)
{
    notificationDelegate_ = delegate;
    // A report under way may still hold the previous delegate.
    while (notifying_ != 0)
        notifying_.wait(notifying_.load());
}

template <typename Call>
void ZVRecorderSource::notify(Call call)
{
    ++notifying_;
    if (auto* delegate = notificationDelegate_.load())
        call(*delegate);
    if (--notifying_ == 0)
        notifying_.notify_all();
}

void ZVRecorderSource::notifyReceived(AudioBlock block, std::int64_t time)
{
    notify([&](ZVPlaybackRecorderDelegate& delegate) { delegate.didReceiveSamples(block, time); });
}

void ZVRecorderSource::notifySkipped(Frame frames)
{
    notify([&](ZVPlaybackRecorderDelegate& delegate) { delegate.skippedSamples(frames); });
}

bool ZVRecorderSource::startStreaming()
{
    streaming_ = true;
    setRunningState(true);
    return true;
}

bool ZVRecorderSource::stopStreaming()
{
    streaming_ = false;
    setRunningState(false);
    return true;
}

void ZVRecorderSource::holdPeaks(std::span<float, 2> held) const
{
    held[0] = peakedLeft() ? fullLevel : std::max(held[0], leftLevel());
    held[1] = peakedRight() ? fullLevel : std::max(held[1], rightLevel());
}

void ZVRecorderSource::changeOutputDevice()
{
    outputDevice_ = chosenOutputDevice();
}
