#include "framework/playback/PlayThroughGraph.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVPlaybackRecorderDelegate.h"
#include "platform/dsp/Resampler.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

constexpr auto watchInterval = std::chrono::milliseconds(20);
/// Room for what a resampler makes of one block, at any ratio a recording meets.
constexpr Frame convertedFrames = 16 * DKStream::maxBlockFrames;
/// An output at a lower rate, or none, counts as this.
constexpr double lowestOutputRate = 8000;

/// A ratio so close to 1 that it is 1: the rates are the same, and the stream passes untouched.
double snap(double ratio)
{
    const double single = double(float(ratio));
    return single > 0.99999 && single < 1.000001 ? 1.0 : single;
}

QString reasonFor(DKStream::Failure failure)
{
    switch (failure) {
    case DKStream::Failure::NoServer: return localized("The sound server has stopped.");
    case DKStream::Failure::DeviceGone: return localized("The input device is no longer available.");
    case DKStream::Failure::AccessDenied: return localized("No Microphone Access");
    default: return localized("The sound server refused to record from the input device.");
    }
}

} // namespace

PlayThroughGraph::PlayThroughGraph(unsigned inputDevice, unsigned outputDevice, QObject* parent)
    : QObject(parent)
{
    watchTimer_.setInterval(watchInterval);
    watchTimer_.callOnTimeout(this, [this] { watch(); });
    bind(input_, DKDirection::Input, inputDevice);
    bind(output_, DKDirection::Output, outputDevice);
    rebuild();
}

PlayThroughGraph::~PlayThroughGraph()
{
    Stop();
}

void PlayThroughGraph::Start()
{
    if (running_)
        return;
    running_ = true;
    if (!input_) {
        // Told once the caller is done, as a stream would tell.
        QTimer::singleShot(0, this, [this] {
            if (running_ && !capture_)
                fail(DKStream::Failure::DeviceGone);
        });
        return;
    }

    const int channels = input_->channelsForDirection(DKDirection::Input);
    inputRing_ = std::make_unique<DKAudioBuffer>(ringFrames, channels);
    received_.reshape(channels, DKStream::maxBlockFrames);
    conversion_.reset();
    rebuild();
    if (!silence_)
        openOutput();

    worker_ = std::thread([this] { work(); });
    // The callback may come before the stream is in place, and finds it there all the same.
    DKStream::betweenCallbacks([&] {
        capture_ =
            std::make_unique<DKStream>(*input_, localized("Recording"),
                                       [this](AudioBlock block, Frame first) { capture(block, first); });
    });
    qCInfo(ZVLogger).noquote() << QString::asprintf("Start PlayThroughGraph %p", static_cast<void*>(this))
                               << "from" << input_->deviceUID;
    watchTimer_.start();
}

void PlayThroughGraph::Stop()
{
    if (!running_)
        return;
    running_ = false;
    watchTimer_.stop();
    {
        const std::scoped_lock lock(streamMutex_);
        DKStream::betweenCallbacks([&] { capture_.reset(); });
    }
    if (inputRing_)
        inputRing_->close();
    if (worker_.joinable())
        worker_.join();
    playback_.reset();
    playing_ = false;
    qCInfo(ZVLogger).noquote() << QString::asprintf("Stop PlayThroughGraph %p", static_cast<void*>(this));
}

void PlayThroughGraph::MapChannels()
{
    const std::scoped_lock lock(workMutex_);
    rebuild();
}

void PlayThroughGraph::SetChannelMap(std::optional<ChannelMap> map)
{
    channelMap_ = std::move(map);
    MapChannels();
}

void PlayThroughGraph::SetInputDevice(unsigned deviceID)
{
    if (input_ && input_->deviceID == deviceID)
        return;
    restartAround([&] { bind(input_, DKDirection::Input, deviceID); });
}

void PlayThroughGraph::SetOutputDevice(unsigned deviceID)
{
    if (output_ && output_->deviceID == deviceID)
        return;
    restartAround([&] { bind(output_, DKDirection::Output, deviceID); });
}

void PlayThroughGraph::SetConfiguration(int configuration)
{
    if (configuration == configuration_)
        return;
    const std::scoped_lock lock(workMutex_);
    configuration_ = configuration;
    rebuild();
}

void PlayThroughGraph::UpdateSampleRate()
{
    // A running stream keeps the rate it was opened at, the server converting for it: reopening it would
    // leave a hole in the recording.
    if (!input_ || running_)
        return;
    const auto now = DKDevice::deviceWithID(input_->deviceID);
    if (!now || std::abs(now->nominalSampleRate() - InputRate()) <= 0.01)
        return;
    restartAround([&] {
        input_ = now;
        inputRate_ = now->nominalSampleRate();
    });
    if (delegate_)
        delegate_->inputRateDidChange(InputRate());
}

void PlayThroughGraph::SetInterRate(double rate)
{
    if (std::abs(rate - interRate_) < 0.01)
        return;
    const std::scoped_lock lock(workMutex_);
    interRate_ = rate;
    rebuild();
}

void PlayThroughGraph::SetSilence(bool silence)
{
    if (silence == silence_)
        return;
    silence_ = silence;
    if (!running_)
        return;
    if (silence) {
        playing_ = false;
        const std::scoped_lock lock(workMutex_);
        playback_.reset();
    } else {
        const std::scoped_lock lock(workMutex_);
        openOutput();
    }
}

double PlayThroughGraph::InputRate() const
{
    return inputRate_;
}

double PlayThroughGraph::outputRate() const
{
    return std::max(output_ ? output_->nominalSampleRate() : 0, lowestOutputRate);
}

double PlayThroughGraph::GraphLatency() const
{
    const std::scoped_lock lock(workMutex_);
    return toInterRate_ ? toInterRate_->delayFrames() / interRate_ : 0;
}

Frame PlayThroughGraph::inputLatency() const
{
    const std::scoped_lock lock(streamMutex_);
    return capture_ ? capture_->latency() : 0;
}

void PlayThroughGraph::SetDelegate(PlayThroughGraphDelegate* delegate)
{
    const std::scoped_lock lock(workMutex_);
    delegate_ = delegate;
}

void PlayThroughGraph::SetNotificationDelegate(ZVPlaybackRecorderDelegate* delegate)
{
    DKStream::betweenCallbacks([&] { notificationDelegate_ = delegate; });
}

void PlayThroughGraph::bind(std::optional<DKDevice>& side, DKDirection direction, unsigned deviceID)
{
    const bool input = direction == DKDirection::Input;
    side = deviceID != 0 ? DKDevice::deviceWithID(deviceID)
           : input       ? DKDevice::defaultInputDevice()
                         : DKDevice::defaultOutputDevice();
    if (side && side->channelsForDirection(direction) == 0)
        side.reset();
    if (!side)
        qCWarning(ZVLogger) << "Play-through has no" << (input ? "input" : "output") << "device" << deviceID;
    inputRate_ = input_ ? input_->nominalSampleRate() : 0;
}

void PlayThroughGraph::restartAround(const std::function<void()>& change)
{
    const bool wasRunning = running_;
    Stop();
    change();
    rebuild();
    if (wasRunning)
        Start();
}

void PlayThroughGraph::rebuild()
{
    const int confChannels = channelsForConfiguration(configuration_);
    const int inChannels = input_ ? input_->channelsForDirection(DKDirection::Input) : 0;
    const int outChannels = output_ ? output_->channelsForDirection(DKDirection::Output) : 0;
    inputRoutes_ = ::inputCrosspoints(configuration_,
                                      input_ ? inputMapFor(*input_, channelMap_) : ChannelMap{}, inChannels);
    outputRoutes_ =
        ::outputCrosspoints(configuration_, output_ ? outputMapFor(*output_) : ChannelMap{}, outChannels);

    routed_.reshape(confChannels, DKStream::maxBlockFrames);
    converted_.reshape(confChannels, convertedFrames);
    paced_.reshape(confChannels, convertedFrames);
    laidOut_.reshape(outChannels, convertedFrames);

    // A converter that goes on as it was keeps what it holds, which a new one would lose from the take.
    const Conversion conversion{confChannels, InputRate(), interRate_, outputRate()};
    if (conversion == conversion_)
        return;
    conversion_ = conversion;
    toInterRate_.reset();
    toOutputRate_.reset();
    drifting_ = false;
    if (confChannels == 0 || !input_)
        return;
    if (const double ratio = snap(InputRate() / interRate_); ratio != 1.0)
        toInterRate_ =
            std::make_unique<Resampler>(confChannels, InputRate(), interRate_, Resampler::Mode::HighQuality);
    toOutputRate_ = std::make_unique<Resampler>(confChannels, snap(interRate_ / outputRate()), 1.0,
                                                Resampler::Mode::VariableRate);
}

void PlayThroughGraph::openOutput()
{
    playing_ = false;
    playback_.reset();
    if (!output_ || outputRoutes_.outputs() == 0)
        return;
    outputRing_ = std::make_unique<DKAudioBuffer>(ringFrames, outputRoutes_.outputs());
    refilling_ = false;
    DKStream::betweenCallbacks([&] {
        playback_ = std::make_unique<DKStream>(*output_, localized("Play-Through"),
                                               [this](AudioBlock block, Frame) { play(block); });
    });
    playing_ = true;
}

void PlayThroughGraph::watch()
{
    if (capture_ && capture_->failure() != DKStream::Failure::None)
        return fail(capture_->failure());
    if (playback_ && playback_->failure() != DKStream::Failure::None) {
        qCWarning(ZVLogger) << "Play-through to" << output_->deviceUID << "has ended";
        playing_ = false;
        const std::scoped_lock lock(workMutex_);
        playback_.reset();
    }
}

void PlayThroughGraph::fail(DKStream::Failure failure)
{
    Stop();
    qCWarning(ZVLogger) << "Play-through failed:" << reasonFor(failure);
    if (delegate_)
        delegate_->graphDidFail(failure, reasonFor(failure));
}

void PlayThroughGraph::capture(AudioBlock block, Frame firstFrame)
{
    if (notificationDelegate_ && capture_)
        notificationDelegate_->didReceiveSamples(block, capture_->timeOfFrame(firstFrame));
    const Frame written = inputRing_->write(block);
    if (written < block.frames() && notificationDelegate_)
        notificationDelegate_->skippedSamples(block.frames() - written);
}

void PlayThroughGraph::play(AudioBlock block)
{
    const Frame frames = block.frames();
    const Frame count = outputRing_->count();
    // Once dry, it waits until the ring holds well over a request, so that it does not break off at once.
    if (1.7 * double(frames) > double(count)) {
        if (refilling_)
            return;
        refilling_ = count < frames;
    } else {
        refilling_ = false;
    }
    outputRing_->read(block);
}

void PlayThroughGraph::work()
{
    while (true) {
        const AudioBlock block = received_.block();
        const Frame frames = inputRing_->read(block, DKRing::Wait::Yes);
        if (frames == 0)
            return;
        const std::scoped_lock lock(workMutex_);
        process(block.first(frames));
    }
}

void PlayThroughGraph::process(AudioBlock block)
{
    if (routed_.block().channels() == 0)
        return;
    const AudioBlock routed = routed_.block().first(block.frames());
    inputRoutes_.mix(block, routed);
    if (!toInterRate_)
        return deliver(routed);

    toInterRate_->push(routed);
    while (const Frame frames = toInterRate_->pull(converted_.block()))
        deliver(converted_.block().first(frames));
}

void PlayThroughGraph::deliver(AudioBlock block)
{
    if (delegate_)
        delegate_->pushData(block);
    if (playing_)
        playThrough(block);
}

void PlayThroughGraph::playThrough(AudioBlock block)
{
    toOutputRate_->push(block);
    while (const Frame frames = toOutputRate_->pull(paced_.block())) {
        const AudioBlock laidOut = laidOut_.block().first(frames);
        outputRoutes_.mix(paced_.block().first(frames), laidOut);
        outputRing_->write(laidOut);
    }
    controlDrift(block.frames());
}

void PlayThroughGraph::controlDrift(Frame blockFrames)
{
    const Frame room = outputRing_->room();
    const double plain = snap(interRate_ / outputRate());
    if (room < 3 * blockFrames && !drifting_.exchange(true))
        toOutputRate_->setRates(snap(plain * driftSpeedUp), 1.0);
    else if (room >= 3 * blockFrames && double(outputRing_->count()) < 1.5 * double(blockFrames)
             && drifting_.exchange(false))
        toOutputRate_->setRates(plain, 1.0);
}
