#include "app/recording/ZVRealTimeCapture.h"

#include "app/recording/DeviceInputs.h"
#include "app/recording/StreamInputs.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

#include <pthread.h>

ZVRealTimeCapture::ZVRealTimeCapture(double rate, int channels)
{
    setRate(rate);
    setChannels(channels);
    setBufferSize(initialBufferSize);
    delay_ = initialDelay;
    setInput(defaultInputDeviceDescription());
}

ZVRealTimeCapture::~ZVRealTimeCapture()
{
    stop();
    recorder_.reset();
}

void ZVRealTimeCapture::makeBuffers(Frame frames, int channels)
{
    const QMutexLocker locker(&lock_);
    sounddata_.assign(frames > 0 && channels > 0 ? std::size_t(frames * channels) : 0, 0.0f);
    pos_ = 0;
}

void ZVRealTimeCapture::flush()
{
    const QMutexLocker locker(&lock_);
    std::ranges::fill(sounddata_, 0.0f);
}

void ZVRealTimeCapture::start()
{
    if (!recorder_ || isRunning())
        return;
    recorder_->setRunningState(true);
    recorder_->startStreaming();
    restart();
}

void ZVRealTimeCapture::restart()
{
    if (!recorder_ || isRunning() || sounddata_.empty())
        return;
    // The capture's own rate, the one that the input delivers and that reads are timed by.
    DKStreamDescription format = recorder_->format();
    format.channelsPerFrame = channels_;
    format.sampleRate = rate_;
    source_ = ZVAudioConverter::convert(
        std::shared_ptr<ZVAudioSource>(std::shared_ptr<ZVAudioSource>{}, recorder_.get()), format);
    source_->start();
    puller_ = std::jthread([this](const std::stop_token& stop) { pullData(stop); });
}

void ZVRealTimeCapture::pullData(const std::stop_token& stop)
{
    pthread_setname_np(pthread_self(), "Real-time pull");
    const std::int64_t idle = std::int64_t(1e6 * double(delay_) / rate_);
    while (!stop.stop_requested()) {
        const Frame frames = pos_ + delay_ > bufferSize_ ? std::max<Frame>(bufferSize_ - pos_, 0) : delay_;
        Frame delivered = 0;
        try {
            delivered =
                source_->retrieveData(AudioBlock(sounddata_.data() + pos_, channels_, frames, bufferSize_));
        } catch (const std::exception& failure) {
            qCWarning(ZVLogger).noquote() << "Live input ended:" << failure.what();
            return;
        }
        {
            const QMutexLocker locker(&lock_);
            pos_ = (pos_ + delivered) % bufferSize_;
            time_ = microsecondsSinceBoot();
        }
        // Starved: give the input the time of one pull rather than ask again at once.
        if (delivered == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(idle));
    }
}

void ZVRealTimeCapture::pause()
{
    if (puller_.joinable()) {
        puller_.request_stop();
        puller_.join();
        puller_ = {};
    }
    if (source_) {
        source_->stop();
        source_.reset();
    }
}

void ZVRealTimeCapture::stop()
{
    if (recorder_ && puller_.joinable()) {
        // Releases a pull that waits for the input, so that the thread can end.
        puller_.request_stop();
        recorder_->stopStreaming();
    }
    pause();
    if (recorder_) {
        recorder_->stopStreaming();
        recorder_->setRunningState(false);
    }
}

Frame ZVRealTimeCapture::getSound(std::span<float* const> planes, Frame frames)
{
    const QMutexLocker locker(&lock_);
    const Frame size = bufferSize_;
    const Frame delay = delay_;
    if (sounddata_.empty() || size <= 0)
        return 0;
    const std::int64_t now = microsecondsSinceBoot();
    Frame start = ((pos_ - frames - delay) % size + size) % size;
    const Frame elapsed = time_ == 0 ? 0 : Frame(rate_ * double(now - time_) * 1e-6);
    const Frame count = std::min(frames, size - 3 * delay);
    if (count <= 0)
        return 0;
    start = (start + std::min(elapsed, delay)) % size;
    const int channels = std::min<int>(channels_, int(planes.size()));
    for (int channel = 0; channel < channels; ++channel) {
        const float* ring = sounddata_.data() + channel * size;
        const Frame first = std::min(count, size - start);
        std::copy_n(ring + start, first, planes[std::size_t(channel)]);
        std::copy_n(ring, count - first, planes[std::size_t(channel)] + first);
    }
    return count;
}

void ZVRealTimeCapture::setRate(double rate)
{
    const bool running = isRunning();
    pause();
    rate_ = rate;
    if (recorder_)
        recorder_->setInterRate(rate);
    flush();
    if (running)
        restart();
}

void ZVRealTimeCapture::setChannels(int channels)
{
    channels = std::clamp(channels, 1, 2);
    const bool running = isRunning();
    pause();
    makeBuffers(bufferSize_, channels);
    channels_ = channels;
    if (running)
        restart();
}

void ZVRealTimeCapture::setBufferSize(Frame frames)
{
    const bool running = isRunning();
    stop();
    makeBuffers(frames, channels_);
    bufferSize_ = frames;
    if (running)
        start();
}

void ZVRealTimeCapture::setRecorder(std::unique_ptr<ZVRecorderSource> recorder)
{
    const bool running = isRunning();
    stop();
    recorder_ = std::move(recorder);
    if (recorder_)
        recorder_->setInterRate(rate_);
    if (running)
        start();
}

void ZVRealTimeCapture::setInput(const InputDescription& input)
{
    if (!input.sourceFactory)
        return;
    const bool running = isRunning();
    stop();
    auto source = input.sourceFactory->sourceForDescription(input);
    if (!source)
        return;
    input_ = input;
    setRecorder(std::move(source));
    if (running)
        start();
    emit changeInput();
}

std::vector<InputDescription> ZVRealTimeCapture::inputList()
{
    const InputDescription line{.device = {.device = {}, .port = {}, .source = separator, .id = {}},
                                .url = {},
                                .sourceFactory = nullptr};
    std::vector<InputDescription> list = inputDeviceList();
    list.push_back(line);
    list.push_back(currentDocumentInput());
    const auto streamers = streamerInputs();
    if (!streamers.empty()) {
        list.push_back(line);
        list.insert(list.end(), streamers.begin(), streamers.end());
    }
    return list;
}
