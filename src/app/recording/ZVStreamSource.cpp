#include "app/recording/ZVStreamSource.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <cmath>

#include <pthread.h>

namespace {

/// One lock for the rings of all stream sources.
std::mutex& bufferLock()
{
    static std::mutex lock;
    return lock;
}

/// The longest a recording pull waits for frames, in steps: 30 of 20 ms.
constexpr auto recordingWait = std::chrono::milliseconds(600);
constexpr Frame pullFrames = 1024;
/// How far the play head may run behind the stream, past its margin, before it catches up.
constexpr Frame aheadFrames = 8 * pullFrames;
/// More than a second of pushes at any usual rate, however late the mover is woken.
constexpr Frame inboxFrames = 1 << 16;

/// Asks the thread to stop, wakes it and waits for it; whether there was one.
template <typename Wake>
bool endThread(std::jthread& thread, Wake wake)
{
    if (!thread.joinable())
        return false;
    thread.request_stop();
    wake();
    thread = {};
    return true;
}

} // namespace

/// The ring's recording head as a source at the stream rate, and the converter to the recording rate
/// and channels over it. Only the recording pull touches it.
class ZVStreamSource::Stage final : public ZVAudioSource {
public:
    Stage(ZVStreamSource& stream, double rate)
        : stream_(stream)
    {
        format_ = stream.format();
        format_.sampleRate = rate;
        format_.channelsPerFrame = 2;
    }

    DKStreamDescription format() const override { return format_; }
    Frame retrieveData(AudioBlock block) override
    {
        const Frame frames = stream_.retrieveRaw(block, recordingHead);
        starved_ = frames == 0;
        return frames;
    }
    bool starved() const override { return starved_; }

    std::shared_ptr<ZVAudioConverter> converter;

private:
    ZVStreamSource& stream_;
    DKStreamDescription format_;
    bool starved_ = false;
};

ZVStreamSource::ZVStreamSource()
    : ZVStreamSource({.initial = 60'000, .additional = 10'000, .optimal = 10'000})
{
}

ZVStreamSource::ZVStreamSource(Sizes sizes)
    : sizes_(sizes)
    , inbox_(inboxFrames, 2)
{
    setConfiguration(3);
    for (auto& plane : ring_)
        plane.assign(std::size_t(sizes_.initial), 0.0f);
    bufferSize_ = sizes_.initial;
}

ZVStreamSource::~ZVStreamSource()
{
    setRunningState(false);
    stopPulling();
    setStreamer(nullptr);
}

std::shared_ptr<ZVStreamer> ZVStreamSource::createStreamerForDevice(const InputDescription&)
{
    qCInfo(ZVLogger).noquote() << QString("Please implement createStreamerForDevice for the class %1!")
                                      .arg(metaObject()->className());
    return nullptr;
}

void ZVStreamSource::setStreamer(std::shared_ptr<ZVStreamer> streamer)
{
    if (streamer == streamer_)
        return;
    if (streamer_)
        streamer_->removeDelegate(*this);
    stopMoving();
    streamer_ = std::move(streamer);
    hasStreamer_ = streamer_ != nullptr;
    if (streamer_)
        streamRate_ = streamer_->playbackRate();
    emptyRing();
    if (streamer_) {
        startMoving();
        streamer_->addDelegate(*this);
    }
    emit hardwareQualityChanged();
}

double ZVStreamSource::streamRate() const
{
    return streamRate_;
}

void ZVStreamSource::setRunningState(bool running)
{
    if (running == runningState())
        return;
    ZVRecorderSource::setRunningState(running);
    if (!running) {
        stopPulling();
        setStreamer(nullptr);
        return;
    }
    setStreamer(createStreamerForDevice(device()));
    if (!streamer_)
        return;
    synchronizeStream();
    emit hardwareQualityChanged();
    if (runningState())
        startPulling();
}

bool ZVStreamSource::startStreaming()
{
    {
        const std::scoped_lock lock(bufferLock());
        readPos_[recordingHead] = readPos_[playHead];
        icyEvents_.clear();
        receivedSamples_ = usedSamples_ = 0;
    }
    resetStage_ = true;
    return ZVRecorderSource::startStreaming();
}

bool ZVStreamSource::stopStreaming()
{
    const bool result = ZVRecorderSource::stopStreaming();
    moved_.notify_all();
    resetStage_ = true;
    return result;
}

void ZVStreamSource::setInterRate(double rate)
{
    const bool pulling = puller_.joinable();
    stopPulling();
    ZVRecorderSource::setInterRate(rate);
    emptyRing();
    resetStage_ = true;
    if (pulling)
        startPulling();
}

QString ZVStreamSource::hardwareQuality() const
{
    return QString("%1 (%2)").arg(streamer_ ? streamer_->format() : QString(),
                                  streamer_ ? streamer_->bitrate() : QString());
}

Frame ZVStreamSource::bufferSize() const
{
    const std::scoped_lock lock(bufferLock());
    return bufferSize_;
}

Frame ZVStreamSource::framesInBufferForHead(Head head) const
{
    const std::scoped_lock lock(bufferLock());
    const Frame fill = writePos_ - readPos_[std::size_t(head)];
    return fill < 0 ? fill + bufferSize_ : fill;
}

Frame ZVStreamSource::availableLocked(Head head) const
{
    const auto fill = [this](Frame from) {
        const Frame frames = writePos_ - from;
        return frames < 0 ? frames + bufferSize_ : frames;
    };
    if (head == playHead)
        return fill(readPos_[playHead]);
    // The recording head reads only what the play head has taken.
    Frame behind = readPos_[playHead] - readPos_[recordingHead];
    if (behind < 0)
        behind += bufferSize_;
    return std::min(fill(readPos_[recordingHead]), behind);
}

void ZVStreamSource::emptyRing()
{
    const std::scoped_lock lock(bufferLock());
    writePos_ = 0;
    readPos_ = {};
    receivedSamples_ = usedSamples_ = 0;
}

void ZVStreamSource::extendBuffer()
{
    // Called with the lock. The unread frames, from the head furthest behind, move to the start of the
    // larger ring in order, and the new space follows them.
    const Frame oldSize = bufferSize_;
    const Frame newSize = oldSize + sizes_.additional;
    const auto fill = [&](Frame from) { return (writePos_ - from + oldSize) % oldSize; };
    const std::size_t oldest = fill(readPos_[0]) >= fill(readPos_[1]) ? 0 : 1;
    const Frame from = readPos_[oldest];
    const Frame unread = fill(from);
    for (auto& plane : ring_) {
        std::vector<float> grown(std::size_t(newSize), 0.0f);
        for (Frame index = 0; index < unread; ++index)
            grown[std::size_t(index)] = plane[std::size_t((from + index) % oldSize)];
        plane = std::move(grown);
    }
    for (Frame& head : readPos_)
        head = (head - from + oldSize) % oldSize;
    writePos_ = unread;
    bufferSize_ = newSize;
}

void ZVStreamSource::pushData(AudioBlock block)
{
    if (block.channels() == 0)
        return;
    const std::scoped_lock lock(bufferLock());
    writeLocked(block);
}

void ZVStreamSource::writeLocked(AudioBlock block)
{
    const Frame frames = block.frames();
    while (bufferSize_ - 3 * frames < availableLocked(playHead))
        extendBuffer();
    for (Frame done = 0; done < frames;) {
        const Frame chunk = std::min(frames - done, bufferSize_ - writePos_);
        for (std::size_t side = 0; side < 2; ++side) {
            const auto from = block.channel(std::min<int>(int(side), block.channels() - 1))
                                  .subspan(std::size_t(done), std::size_t(chunk));
            std::ranges::copy(from, ring_[side].begin() + writePos_);
        }
        writePos_ = (writePos_ + chunk) % bufferSize_;
        receivedSamples_ += chunk;
        done += chunk;
    }
    moved_.notify_all();
}

Frame ZVStreamSource::retrieveRaw(AudioBlock block, Head head)
{
    std::unique_lock lock(bufferLock());
    if (head == recordingHead)
        moved_.wait_for(lock, recordingWait,
                        [&] { return !isRecording() || availableLocked(recordingHead) >= block.frames(); });
    const Frame frames = std::min(block.frames(), availableLocked(head));
    Frame& position = readPos_[std::size_t(head)];
    for (Frame done = 0; done < frames;) {
        const Frame chunk = std::min(frames - done, bufferSize_ - position);
        for (int channel = 0; channel < std::min(2, block.channels()); ++channel) {
            const auto& plane = ring_[std::size_t(channel)];
            std::copy_n(plane.begin() + position, chunk, block.channel(channel).begin() + done);
        }
        position = (position + chunk) % bufferSize_;
        done += chunk;
    }
    if (head == recordingHead) {
        usedSamples_ += frames;
        if (!icyEvents_.empty() && !flushScheduled_
            && usedSamples_ > icyEvents_.front().value("location").toLongLong()) {
            flushScheduled_ = true;
            lock.unlock();
            inMainAsync(this, [this] { flushEvents(); });
        }
        return frames;
    }
    if (!isRecording())
        readPos_[recordingHead] = position;
    lock.unlock();
    moved_.notify_all();

    float peaks[2] = {0, 0};
    for (int channel = 0; channel < std::min(2, block.channels()); ++channel)
        for (const float sample : block.channel(channel).first(std::size_t(frames)))
            peaks[channel] = std::max(peaks[channel], std::abs(sample));
    if (block.channels() < 2)
        peaks[1] = peaks[0];
    setLevels(std::sqrt(peaks[0]) * fullLevel, std::sqrt(peaks[1]) * fullLevel);
    return frames;
}

Frame ZVStreamSource::retrieveData(AudioBlock block)
{
    if (!isRecording())
        return 0;
    if (!hasStreamer_) {
        setLevels(0, 0);
        throw ZVError(localized("The playback to record is no longer there."));
    }
    const double rate = streamRate();
    if (resetStage_.exchange(false) || !stage_ || stage_->format().sampleRate != rate) {
        stage_ = std::make_unique<Stage>(*this, rate);
        // Borrowed by the converter for the length of the stage, which owns both.
        std::shared_ptr<ZVAudioSource> input(std::shared_ptr<ZVAudioSource>{}, stage_.get());
        DKStreamDescription target = format();
        target.channelsPerFrame = block.channels();
        stage_->converter = ZVAudioConverter::convert(input, target);
        stage_->converter->setMixType(0);
        stage_->converter->start();
    }
    return stage_->converter->retrieveData(block);
}

bool ZVStreamSource::synchronizeStream()
{
    std::unique_lock lock(bufferLock());
    const bool filled = moved_.wait_for(lock, std::chrono::seconds(1),
                                        [this] { return availableLocked(playHead) >= sizes_.optimal; });
    qCInfo(ZVLogger).noquote()
        << QString("Ideal = %1").arg(double(availableLocked(playHead)) / double(sizes_.optimal));
    return filled;
}

void ZVStreamSource::startPulling()
{
    if (!puller_.joinable())
        puller_ = std::jthread([this](const std::stop_token& stop) { pull(stop); });
}

void ZVStreamSource::stopPulling()
{
    endThread(puller_, [this] { moved_.notify_all(); });
}

void ZVStreamSource::pull(const std::stop_token& stop)
{
    // Drains the play head at the stream's pace, keeping twice the optimal fill as a margin; the frames
    // only feed the meters.
    pthread_setname_np(pthread_self(), "Stream puller");
    AudioBuffer scratch(2, pullFrames);
    const Frame margin = 2 * sizes_.optimal;
    std::int64_t start = microsecondsSinceBoot();
    Frame pulled = 0;
    while (!stop.stop_requested()) {
        const double rate = std::max(1.0, streamRate());
        if (framesInBufferForHead(playHead) > margin) {
            pulled += retrieveRaw(scratch.block(), playHead);
        } else {
            // Starved: wait for the next push rather than ask again at once, and count time afresh.
            std::unique_lock lock(bufferLock());
            moved_.wait_for(lock, stop,
                            std::chrono::microseconds(std::int64_t(1e6 * double(pullFrames) / rate)),
                            [&] { return availableLocked(playHead) > margin; });
            start = microsecondsSinceBoot();
            pulled = 0;
            continue;
        }
        if (framesInBufferForHead(playHead) > margin + aheadFrames) {
            // The stream runs ahead of this clock, or came in a burst: catch up at once, so that the ring
            // does not grow without end.
            start = microsecondsSinceBoot();
            pulled = 0;
            continue;
        }
        const auto wait = start + std::int64_t(double(pulled) * 1e6 / rate) - microsecondsSinceBoot();
        if (wait > 0) {
            std::unique_lock lock(bufferLock());
            moved_.wait_for(lock, stop, std::chrono::microseconds(wait), [] { return false; });
        }
    }
}

void ZVStreamSource::pushData(ZVStreamer& streamer, AudioBlock block)
{
    streamRate_ = streamer.playbackRate();
    if (block.channels() == 0)
        return;
    // A mono block goes to both sides, as its one plane seen twice.
    const AudioBlock stereo = block.channels() == 1
                                  ? AudioBlock(block.channel(0).data(), 2, block.frames(), 0)
                                  : block.channelRange(0, 2);
    const Frame taken = inbox_.write(stereo);
    pushedFrames_ += taken;
    lostFrames_ += stereo.frames() - taken;
}

void ZVStreamSource::startMoving()
{
    if (!mover_.joinable())
        mover_ = std::jthread([this](const std::stop_token& stop) { move(stop); });
}

void ZVStreamSource::stopMoving()
{
    // Called once nothing pushes any more, so that what is left in the inbox can go.
    if (endThread(mover_, [this] { inbox_.close(); })) {
        inbox_.flush();
        inbox_.open();
        const std::scoped_lock lock(bufferLock());
        movedFrames_ = pushedFrames_;
    }
}

void ZVStreamSource::move(const std::stop_token& stop)
{
    pthread_setname_np(pthread_self(), "Stream inbox");
    AudioBuffer scratch(2, 4096);
    while (!stop.stop_requested()) {
        const Frame frames = inbox_.read(scratch.block(), DKRing::Wait::Yes);
        if (frames > 0) {
            const std::scoped_lock lock(bufferLock());
            writeLocked(scratch.block().first(frames));
            movedFrames_ += frames;
        }
        // Told here rather than where they are lost, since that may be a real-time thread.
        if (const auto lost = lostFrames_.exchange(0); lost > 0)
            qCInfo(ZVLogger).noquote() << QString("Stream inbox full: %1 frames lost").arg(lost);
    }
}

void ZVStreamSource::reportError(ZVStreamer&, const QString& reason)
{
    inMainAfter(0.1, this, [this, reason] {
        stopStreaming();
        setRunningState(false);
        ZVErrorPresenter::showMessage(localized("Streaming error"), reason);
    });
}

QVariantMap ZVStreamSource::parseIcy(const QString& text)
{
    QVariantMap fields;
    qsizetype from = 0;
    for (qsizetype end = text.indexOf("';", from); end >= 0; end = text.indexOf("';", from)) {
        const QString field = text.mid(from, end - from);
        from = end + 2;
        const qsizetype equals = field.indexOf("='");
        if (equals < 0)
            continue;
        fields[field.left(equals).toLower()] = field.mid(equals + 2);
    }
    return fields;
}

void ZVStreamSource::icyEvent(ZVStreamer&, const QVariantMap& event, Frame afterSamples)
{
    if (!event.contains("icy"))
        return;
    QVariantMap parsed = parseIcy(event.value("icy").toString());
    const std::scoped_lock lock(bufferLock());
    // Counted from the pushes, some of which may still be in the inbox.
    parsed["location"] = qlonglong(afterSamples + receivedSamples_ + (pushedFrames_ - movedFrames_));
    icyEvents_.push_back(std::move(parsed));
}

void ZVStreamSource::flushEvents()
{
    std::vector<QVariantMap> due;
    {
        const std::scoped_lock lock(bufferLock());
        flushScheduled_ = false;
        while (!icyEvents_.empty() && icyEvents_.front().value("location").toLongLong() < usedSamples_) {
            due.push_back(std::move(icyEvents_.front()));
            icyEvents_.pop_front();
        }
    }
    for (const QVariantMap& event : due)
        emit icyData(event);
}

// Documents

ZVLocalStreamSource::ZVLocalStreamSource()
    : ZVStreamSource({.initial = 40'000, .additional = 10'000, .optimal = 1024})
{
}

std::shared_ptr<ZVStreamer> ZVLocalStreamSource::createStreamerForDevice(const InputDescription& device)
{
    return ZVLocalStreamer::streamerForIdentifier(device.url);
}

ZVCurrentStreamSource::ZVCurrentStreamSource()
    : defaultStreamer_(ZVLocalStreamer::streamerWithName("Default", "Default"))
{
    connect(&ZVKorvaneController::sharedInstance(), &ZVKorvaneController::currentStreamerChanged, this,
            [this] {
                if (runningState())
                    setStreamer(createStreamerForDevice(device()));
            });
}

std::shared_ptr<ZVStreamer> ZVCurrentStreamSource::createStreamerForDevice(const InputDescription&)
{
    const auto& current = ZVKorvaneController::sharedInstance().currentStreamer();
    return current ? current : defaultStreamer_;
}
