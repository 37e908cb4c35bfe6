#include "framework/playback/DevicePlayer.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/OutputRouting.h"
#include "framework/playback/PlaybackOutput.h"
#include "framework/playback/ReadAhead.h"
#include "framework/playback/ZVStreamer.h"
#include "platform/devices/DKHardware.h"
#include "platform/system/Clock.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>
#include <utility>

namespace {

/// Beyond what the device keeps queued. More would be safer, but a change would take longer to be heard.
constexpr double readAheadSeconds = 0.1;
constexpr float maxOctaves = 3;
constexpr auto watchInterval = std::chrono::milliseconds(10);
/// A stream outlives playing for this long, to finish its fade and to serve a quick restart.
constexpr auto lingerTime = std::chrono::seconds(1);

QString reasonFor(DKStream::Failure failure)
{
    switch (failure) {
    case DKStream::Failure::NoServer: return localized("The sound server has stopped.");
    case DKStream::Failure::DeviceGone: return localized("The output device is no longer available.");
    default: return localized("The sound server refused to play on the output device.");
    }
}

} // namespace

DevicePlayer::DevicePlayer(QObject* parent)
    : QObject(parent)
{
    watchTimer_.setInterval(watchInterval);
    watchTimer_.callOnTimeout(this, [this] { guarded([this] { watch(); }); });

    idleTimer_.setInterval(lingerTime);
    idleTimer_.setSingleShot(true);
    idleTimer_.callOnTimeout(this, [this] { output_.reset(); });

    const auto follow = [this] { guarded([this] { followSettings(); }); };
    connect(&DKHardware::shared(), &DKHardware::defaultDeviceDidChange, this, follow);
    connect(&DKHardware::shared(), &DKHardware::deviceListDidChange, this, follow);
    const auto onSetting = [follow](const QString& key) {
        if (key == setting::outputDevice || key.startsWith(setting::outputMap))
            follow();
    };
    // Queued, because starting may itself mend a stored map.
    connect(&defaults(), &UserDefaults::changed, this, onSetting, Qt::QueuedConnection);
}

DevicePlayer::~DevicePlayer()
{
    if (isPlaying())
        halt();
    retireOutput();
}

void DevicePlayer::start()
{
    if (isPlaying() || !source_)
        return;

    const auto device = chosenOutputDevice();
    if (!device)
        throw ZVError(
            localized("There is no output device to play on. Check that the sound server is running."));

    std::optional<Frame> from;
    if (range_)
        from = range_->contains(position_) ? position_ : range_->first;
    begin(*device, from);

    emit playingChanged(true);
    if (startMessage_)
        startMessage_();
}

void DevicePlayer::stop()
{
    if (!isPlaying())
        return;

    halt();
    emit playingChanged(false);
    if (stopMessage_)
        stopMessage_();
}

Frame DevicePlayer::position() const
{
    if (isPlaying()) {
        // The device's clock is corrected now and then, which must not show as a step back.
        heard_ = std::max(heard_, passage_->heardAt(output_->audibleFrame()));
        position_ = passage_->positionAfter(heard_);
    }
    return position_;
}

void DevicePlayer::jumpTo(Frame position)
{
    if (!isPlaying())
        position_ = position;
    else if (position == position_)
        playFrom(passage_->positionAfter(passage_->rendered()), PassageRenderer::jumpFadeSeconds);
    else
        playFrom(position, PassageRenderer::jumpFadeSeconds);
}

void DevicePlayer::setVolume(float gain)
{
    volume_ = gain;
    if (isPlaying())
        output_->setVolume(gain);
}

void DevicePlayer::setSpeed(float octaves)
{
    speed_ = std::exp2(double(std::clamp(octaves, -maxOctaves, maxOctaves)));
    if (isPlaying())
        readAhead_->setSpeed(speed_);
}

unsigned DevicePlayer::deviceID() const
{
    const auto device = currentDevice();
    return device ? device->deviceID : 0;
}

DKStreamDescription DevicePlayer::format() const
{
    const auto device = currentDevice();
    return device ? DKStreamDescription{device->nominalSampleRate(), 2} : DKStreamDescription{};
}

Frame DevicePlayer::playedSamplesAtTime(std::int64_t time) const
{
    return isPlaying() ? passage_->heardAt(output_->stream().frameAtTime(time)) : 0;
}

Frame DevicePlayer::playedSamplesNow() const
{
    return playedSamplesAtTime(microsecondsSinceBoot());
}

int DevicePlayer::underruns() const
{
    return isPlaying() ? output_->underruns() - underrunsBefore_ : underruns_;
}

void DevicePlayer::setNotificationDelegate(ZVPlaybackRecorderDelegate* delegate)
{
    delegate_ = delegate;
    if (isPlaying())
        output_->setTaps(delegate_, streamer_.get());
}

void DevicePlayer::setStreamer(std::shared_ptr<ZVStreamer> streamer)
{
    if (isPlaying())
        disconnectTaps();
    streamer_ = std::move(streamer);
    if (isPlaying())
        connectTaps();
}

void DevicePlayer::load(SourcePtr source)
{
    stop();
    source_ = std::move(source);
}

void DevicePlayer::setRange(const PlayRange& range)
{
    if (std::exchange(range_, range) != range && isPlaying())
        jumpTo(position_);
}

std::optional<DKDevice> DevicePlayer::currentDevice() const
{
    return isPlaying() ? output_->stream().device() : chosenOutputDevice();
}

void DevicePlayer::begin(const DKDevice& device, std::optional<Frame> from)
{
    idleTimer_.stop();
    if (!output_ || output_->stream().device() != device
        || output_->stream().failure() != DKStream::Failure::None) {
        retireOutput();
        output_ = std::make_shared<PlaybackOutput>(device);
    }
    output_->updateRouting();
    output_->setVolume(volume_);
    underrunsBefore_ = output_->underruns();

    readAhead_ = std::make_unique<ReadAhead>(source_, device.nominalSampleRate(), speed_);
    connectTaps();
    playFrom(from, PassageRenderer::startStopFadeSeconds);
    watchTimer_.start();
}

void DevicePlayer::halt()
{
    position_ = position();
    underruns_ = underruns();
    watchTimer_.stop();
    idleTimer_.start();

    output_->play(nullptr, PassageRenderer::startStopFadeSeconds);
    disconnectTaps();
    readAhead_.reset();
    passage_.reset();
}

void DevicePlayer::playFrom(std::optional<Frame> from, double fadeSeconds)
{
    if (from && range_)
        from = range_->confine(*from);

    const DKStream& stream = output_->stream();
    const Frame capacity =
        stream.queuedFrames() + Frame(readAheadSeconds * stream.device().nominalSampleRate());
    passage_ = std::make_shared<Passage>(from, range_, capacity);
    position_ = from.value_or(0);
    heard_ = 0;

    readAhead_->fill(passage_);
    output_->play(passage_, fadeSeconds);
}

void DevicePlayer::followSettings()
{
    if (!isPlaying())
        return;

    // When headphones are pulled out, the sound must not go on from the loudspeakers.
    const unsigned present = deviceID();
    const auto chosen = chosenOutputDevice();
    if (!chosen || !DKDevice::deviceWithID(present))
        return;

    if (chosen->deviceID == present) {
        output_->updateRouting();
    } else {
        halt();
        begin(*chosen, position_);
    }
}

void DevicePlayer::watch()
{
    position_ = position();
    if (const auto failure = output_->stream().failure(); failure != DKStream::Failure::None)
        fail(reasonFor(failure));
    else if (const auto reason = readAhead_->failure())
        fail(*reason);
    else if (passage_->isOverAt(output_->audibleFrame()))
        stop();
}

void DevicePlayer::fail(const QString& reason)
{
    const QPointer alive(this);
    stop();
    if (alive)
        emit failed(reason);
}

void DevicePlayer::retireOutput()
{
    if (output_ && QCoreApplication::instance())
        QTimer::singleShot(lingerTime, QCoreApplication::instance(), [lingering = output_] {});
    output_.reset();
}

void DevicePlayer::connectTaps()
{
    if (streamer_) {
        streamer_->setPlaybackRate(format().sampleRate);
        streamer_->startPushing();
    }
    output_->setTaps(delegate_, streamer_.get());
}

void DevicePlayer::disconnectTaps()
{
    output_->setTaps(nullptr, nullptr);
    if (streamer_)
        streamer_->stopPushing();
}

float DevicePlayer::level(int side) const
{
    return isPlaying() ? output_->level(side) : 0;
}
