#include "app/recording/ZVSoundRecorder.h"

#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "framework/core/ZVError.h"
#include "framework/model/SoundData.h"
#include "framework/model/ZVSound.h"
#include "platform/dsp/SampleCoding.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <pthread.h>

#include <cmath>

namespace {

/// Starting and stopping of every engine, one at a time.
std::recursive_mutex& recordingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

std::vector<int> ZVSoundRecorder::trackTypesForConfiguration(int configuration)
{
    static const std::vector<int> types[] = {{2},    {5},    {6},       {0},         {1},
                                             {0, 6}, {0, 1}, {0, 1, 6}, {0, 1, 6, 7}};
    if (configuration < 0 || configuration > 8)
        return {};
    return types[configuration];
}

ZVSoundRecorder::ZVSoundRecorder()
    : quality_(ZVSoundQuality::defaultQuality().withChannels(1))
{
}

ZVSoundRecorder::~ZVSoundRecorder()
{
    stopRecording();
    wanted_ = false;
    stopRunningNow();
    if (source_) {
        source_->setPlayThrough(false);
        source_.reset();
    }
}

std::vector<int> ZVSoundRecorder::trackChannels() const
{
    return ZVRecorderSource::busesForConfiguration(
        trackTypesForConfiguration(configuration_).empty() ? -1 : configuration_);
}

int ZVSoundRecorder::totalChannels() const
{
    int total = 0;
    for (const int channels : trackChannels())
        total += channels;
    return total;
}

void ZVSoundRecorder::startRunning()
{
    if (wanted_.exchange(true))
        return;
    startRunningNow();
}

void ZVSoundRecorder::stopRunning()
{
    if (!wanted_.exchange(false))
        return;
    stopRunningNow();
}

void ZVSoundRecorder::startRunningNow()
{
    if (!wanted_)
        return;
    const std::scoped_lock lock(recordingLock());
    if (running_ || !source_ || totalChannels() == 0)
        return;
    // The loop's thread from a past run may have ended by itself, when its source failed.
    if (thread_.joinable())
        thread_.join();
    swallowedSamples_ = receivedSamples_ = skippedSamples_ = curBuffer_ = 0;
    receivedTime_ = 0;
    source_->setNotificationDelegate(this);
    ringSize_ =
        Frame(std::trunc(quality_.rate * 5.0)) / SoundSummary::framesPerPoint * SoundSummary::framesPerPoint
        + SoundSummary::framesPerPoint;
    ring_ = AudioBuffer(totalChannels(), ringSize_);
    ringPos_ = ringRecorded_ = 0;
    source_->startStreaming();
    running_ = true;
    thread_ = std::thread([this] { recordSound(); });
}

void ZVSoundRecorder::stopRunningNow()
{
    const std::scoped_lock lock(recordingLock());
    if (running_.exchange(false) && source_) {
        source_->stopStreaming();
        source_->setNotificationDelegate(nullptr);
    }
    if (thread_.joinable())
        thread_.join();
}

void ZVSoundRecorder::setRecorder(std::unique_ptr<ZVRecorderSource> source)
{
    if (source.get() == source_.get())
        return;
    stopRecording();
    stopRunningNow();
    source_ = std::move(source);
    if (!source_)
        return;
    source_->setInterRate(quality_.rate);
    source_->setConfiguration(configuration_);
    startRunningNow();
}

void ZVSoundRecorder::setInputDevice(const InputDescription& description, std::optional<QVariantMap> settings)
{
    if (source_ && description.sameInput(inputDesc_))
        return;
    if (recording_) {
        qCInfo(ZVLogger) << "Asked to change input device while already recording...";
        return;
    }
    stopRunningNow();
    if (!description.sourceFactory)
        return;
    const bool playThrough = source_ && source_->playThrough();
    auto source = settings ? description.sourceFactory->sourceForDescription(description, *settings)
                           : description.sourceFactory->sourceForDescription(description);
    if (source)
        source->setPlayThrough(playThrough);
    description.sourceFactory->setCurrentSource(source.get());
    inputDesc_ = description;
    setRecorder(std::move(source));
    startRunningNow();
}

void ZVSoundRecorder::updateInputDevice()
{
    setInputDevice(defaultInputDeviceDescription());
}

void ZVSoundRecorder::setQuality(const ZVSoundQuality& quality)
{
    if (recording_) {
        qCInfo(ZVLogger) << "Asked to change quality while already recording...";
        return;
    }
    const bool wasRunning = running_;
    stopRunningNow();
    quality_ = quality.withChannels(1);
    if (source_)
        source_->setInterRate(quality_.rate);
    if (wasRunning)
        startRunningNow();
}

void ZVSoundRecorder::setConfiguration(int configuration)
{
    if (recording_) {
        qCInfo(ZVLogger) << "Asked to change configuration while already recording...";
        return;
    }
    const bool wasRunning = running_;
    stopRunningNow();
    configuration_ = configuration;
    if (source_)
        source_->setConfiguration(configuration);
    if (wasRunning)
        startRunningNow();
}

void ZVSoundRecorder::toggleVolumesLocked()
{
    if (source_)
        source_->setVolumesLocked(!source_->volumesLocked());
}

double ZVSoundRecorder::hardwareRate() const
{
    return source_ ? source_->hardwareRate() : 0;
}

Frame ZVSoundRecorder::latency() const
{
    return source_ ? source_->latency() : 0;
}

void ZVSoundRecorder::startRecordingWithPauseValue(bool paused)
{
    if (!wanted_) {
        qCInfo(ZVLogger) << "ZVSoundRecorder should be running before starting to record";
        return;
    }
    const std::scoped_lock lock(recordingLock());
    if (recording_)
        return;
    // Every take has files of its own, so that one never runs into the next.
    std::vector<TrackTake> take;
    int first = 0;
    for (const int channels : trackChannels()) {
        take.push_back({channels, first, std::make_unique<ZVTempFileRack>(), SoundSummary(channels)});
        first += channels;
    }
    {
        const std::scoped_lock takeLock(mutex_);
        take_ = std::move(take);
        takeFailed_ = false;
        sounds_ = {};
        soundTypes_ = trackTypesForConfiguration(configuration_);
        paused_ = paused;
        posTime_ = 0;
        const Frame wanted = Frame(std::floor(float(dumpLength_ * quality_.rate) / 512 + 0.5)) * 512;
        dumpSize_ = std::min(wanted, ringSize_);
        size_ = 0;
        dumped_ = false;
        recording_ = true;
    }
    emit recordingStarted();
}

void ZVSoundRecorder::stopRecording()
{
    const std::scoped_lock lock(recordingLock());
    {
        const std::scoped_lock takeLock(mutex_);
        if (!recording_)
            return;
        recording_ = false;
        finishTake();
    }
    posTime_ = 0;
    emit recordingStopped();
}

void ZVSoundRecorder::finishTake()
{
    // The engine's thread appends only while `recording_` holds under this lock, so nothing comes after.
    const Frame length = size_;
    for (std::size_t index = 0; index < take_.size(); ++index) {
        auto& track = take_[index];
        const auto quality = quality_.withChannels(track.channels);
        auto files = track.rack->retrieveFiles(length * quality.bytesPerFrame());
        sounds_[index] =
            ZVSound::soundWithData(SoundData::fromFiles(quality, std::move(files), track.summary));
    }
    take_.clear();
}

void ZVSoundRecorder::endTake(const QString& reason)
{
    qCWarning(ZVLogger).noquote() << "Recording failed!" << reason;
    takeFailed_ = true;
    inMainAsync(this, [this, reason] {
        stopRecording();
        emit failed(reason);
    });
}

SoundPtr ZVSoundRecorder::soundForIndex(int index) const
{
    const std::scoped_lock lock(mutex_);
    if (index < 0 || index >= maxTracks)
        return nullptr;
    return sounds_[std::size_t(index)];
}

std::vector<TrackPtr> ZVSoundRecorder::tracks() const
{
    const std::scoped_lock lock(mutex_);
    std::vector<TrackPtr> tracks;
    for (std::size_t index = 0; index < sounds_.size() && sounds_[index]; ++index) {
        auto track = ZVTrack::trackForSound(sounds_[index]);
        track->metadata().setValueWithoutUndo(trackKey::type, soundTypes_.at(index));
        tracks.push_back(track);
    }
    return tracks;
}

Frame ZVSoundRecorder::currentLength() const
{
    const Frame size = size_;
    const std::int64_t since = posTime_;
    if (since == 0 || paused_)
        return size;
    return size + Frame(double(microsecondsSinceBoot() - since) * 1e-6 * quality_.rate);
}

Frame ZVSoundRecorder::sampleLocationAtTime(std::int64_t time) const
{
    if (!recording_)
        return 0;
    if (paused_)
        return size_;
    const double hardware = hardwareRate();
    const double rate = quality_.rate;
    Frame received, skipped, current, swallowed;
    std::int64_t receivedTime;
    for (;;) {
        const auto version = timingVersion_.load();
        if (version % 2 == 0) {
            received = receivedSamples_;
            skipped = skippedSamples_;
            current = curBuffer_;
            receivedTime = receivedTime_;
            swallowed = swallowedSamples_;
            if (timingVersion_ == version)
                break;
        }
        std::this_thread::yield();
    }
    if (received == 0)
        return 0;
    const double seconds = double(time - receivedTime) * 1e-6;
    const double arrived = std::trunc(seconds * hardware + double(received + latency() + skipped - current));
    return Frame(std::trunc(arrived - double(swallowed) * hardware / rate));
}

Frame ZVSoundRecorder::sampleLocationNow() const
{
    return sampleLocationAtTime(microsecondsSinceBoot());
}

void ZVSoundRecorder::didReceiveSamples(AudioBlock block, std::int64_t time)
{
    ++timingVersion_;
    receivedSamples_ += block.frames();
    curBuffer_ = block.frames();
    receivedTime_ = time;
    ++timingVersion_;
}

void ZVSoundRecorder::skippedSamples(Frame frames)
{
    skippedSamples_ += frames;
}

void ZVSoundRecorder::recordSound()
{
    pthread_setname_np(pthread_self(), "Recording mon");
    AudioBuffer input(totalChannels(), blockFrames);
    bool first = true;
    while (running_) {
        Frame frames = 0;
        try {
            frames = source_->retrieveData(input.block());
        } catch (const std::exception& error) {
            const auto reason = ZVError::from(error).message();
            running_ = false;
            if (recording_)
                endTake(reason);
            else
                inMainAsync(this, [this, reason] { emit failed(reason); });
            break;
        }
        if (frames == 0) {
            // A source that stopped streaming while the engine runs answers at once; do not spin.
            if (!source_->isRecording())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pass(input.block(), frames, first);
    }
}

void ZVSoundRecorder::pass(AudioBlock block, Frame frames, bool& first)
{
    const std::scoped_lock lock(mutex_);
    if (first || paused_) {
        // The first block after a start may hold what the device kept from before.
        first = false;
        swallowedSamples_ += frames;
        return;
    }
    const auto delivered = block.first(frames);
    if (recording_) {
        // What came before goes in front of the first block of a take.
        if (!dumped_.exchange(true))
            dumpRing();
        appendToTake(delivered);
        return;
    }
    if (dumped_.exchange(false))
        ringPos_ = ringRecorded_ = 0;
    addToRing(delivered);
    swallowedSamples_ += frames;
}

void ZVSoundRecorder::appendToTake(AudioBlock block)
{
    // After a failure nothing more goes in, and the failure is told once.
    if (takeFailed_)
        return;
    const Frame at = size_;
    try {
        std::vector<std::byte> bytes;
        for (auto& track : take_) {
            const auto format = quality_.withChannels(track.channels).format();
            const auto planes = block.channelRange(track.firstChannel, track.channels);
            bytes.resize(std::size_t(block.frames() * format.bytesPerFrame()));
            encodeSamples(planes, format, bytes);
            track.rack->append(bytes);
            track.summary.writeSummaryAt(at, planes);
        }
    } catch (const std::exception& error) {
        endTake(ZVError::from(error).message());
        return;
    }
    size_ += block.frames();
    posTime_ = microsecondsSinceBoot();
}

void ZVSoundRecorder::addToRing(AudioBlock block)
{
    if (ringSize_ == 0)
        return;
    Frame done = 0;
    while (done < block.frames()) {
        const Frame piece = std::min(block.frames() - done, ringSize_ - ringPos_);
        ring_.block().from(ringPos_).copyFrom(block.slice(done, piece));
        done += piece;
        ringPos_ = (ringPos_ + piece) % ringSize_;
        ringRecorded_ = std::min(ringRecorded_ + piece, ringSize_);
    }
}

void ZVSoundRecorder::dumpRing()
{
    Frame count = std::min(ringRecorded_, dumpSize_);
    const auto dump = [&](Frame from, Frame frames) {
        appendToTake(ring_.block().slice(from, frames));
        swallowedSamples_ -= frames;
    };
    if (count == 0)
        return;
    if (ringPos_ < count) {
        dump(ringSize_ + ringPos_ - count, count - ringPos_);
        count = ringPos_;
    }
    if (count > 0)
        dump(ringPos_ - count, count);
}
