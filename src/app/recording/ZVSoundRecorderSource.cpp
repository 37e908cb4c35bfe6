#include "app/recording/ZVSoundRecorderSource.h"

#include "app/recording/DeviceInputs.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/DeviceInfoNotice.h"
#include "framework/playback/OutputRouting.h"
#include "platform/devices/DKHardware.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

/// While a person moves a volume, what the device reports back would make it jump.
constexpr auto volumeSettling = std::chrono::milliseconds(200);

} // namespace

ZVSoundRecorderSource::ZVSoundRecorderSource()
{
    if (defaults().isStored(volumesLockedKey))
        setVolumesLocked(defaults().boolForKey(volumesLockedKey));
    connect(&DeviceInfoNotice::shared(), &DeviceInfoNotice::changeDeviceInfo, this,
            &ZVSoundRecorderSource::resetRecorder);
    // The hardware tells from the audio thread; the receiver brings it here.
    connect(&DKHardware::shared(), &DKHardware::deviceDidChange, this,
            &ZVSoundRecorderSource::deviceDidChange, Qt::QueuedConnection);
    changingVolumes_.setSingleShot(true);
    changingVolumes_.setInterval(volumeSettling);
    changingVolumes_.callOnTimeout(this, [this] { isChangingVolumes_ = false; });
}

ZVSoundRecorderSource::~ZVSoundRecorderSource()
{
    if (recorder_) {
        recorder_->Stop();
        recorder_->SetDelegate(nullptr);
        recorder_->SetNotificationDelegate(nullptr);
    }
}

void ZVSoundRecorderSource::setDevice(const InputDescription& description)
{
    const auto found = DKDevice::deviceWithType(description.device.id);
    const bool usable = found && found->channelsForDirection(DKDirection::Input) > 0;
    ZVBufferedRecorderSource::setDevice(usable ? description : defaultInputDeviceDescription());
    if (usable && !description.device.source.isEmpty())
        found->setDataSource(description.device.source);

    setVolumesLocked(false);
    device_.reset();
    if (usable)
        device_ = found;
    else if (recorder_ && recorder_->IsRunning()) {
        // The graph still has the old device, which is not what the source now says it records.
        activity_.reset();
        recorder_->Stop();
    }

    if (device_) {
        if (recorder_) {
            recorder_->SetInputDevice(device_->deviceID);
        } else {
            const auto output = DKDevice::defaultOutputDevice();
            recorder_ = std::make_unique<PlayThroughGraph>(device_->deviceID, output ? output->deviceID : 0);
            if (channelMap_)
                recorder_->SetChannelMap(channelMap_);
            recorder_->SetConfiguration(configuration());
            recorder_->SetInterRate(interRate());
            changeOutputDevice();
            recorder_->SetDelegate(this);
            recorder_->SetNotificationDelegate(this);
            // Play-through is off until asked for.
            recorder_->SetSilence(true);
        }
        collectChannelInfo();
        updateVolumes();
        if (std::abs(leftVolume() - rightVolume()) < 0.001f) {
            locked_ = true;
            emit volumesLockedChanged();
        }
    }
    resetBuffer();
    emit hardwareQualityChanged();
}

void ZVSoundRecorderSource::setConfiguration(int configuration)
{
    if (recorder_)
        recorder_->SetConfiguration(configuration);
    ZVBufferedRecorderSource::setConfiguration(configuration);
}

void ZVSoundRecorderSource::setInterRate(double rate)
{
    if (recorder_)
        recorder_->SetInterRate(rate);
    ZVBufferedRecorderSource::setInterRate(rate);
}

void ZVSoundRecorderSource::setRunningState(bool running)
{
    ZVBufferedRecorderSource::setRunningState(running);
    if (!recorder_ || !device_) {
        // Without a device there is nothing to record from, and the engine should hear why: with no
        // input at all, the sound server is not there, rather than one device gone.
        if (running && isRecording())
            fail(DKDevice::defaultInputDevice()
                     ? localized("The input device is no longer available.")
                     : localized(
                         "There is no input device to record from. Check that the sound server is running."));
        return;
    }
    if (running && !recorder_->IsRunning()) {
        if (!activity_)
            activity_ = std::make_unique<SleepInhibitor>(localized("Recording in progress"));
        recorder_->Start();
    } else if (!running && !isRecording() && recorder_->IsRunning()) {
        activity_.reset();
        recorder_->Stop();
    }
}

void ZVSoundRecorderSource::changeOutputDevice()
{
    ZVBufferedRecorderSource::changeOutputDevice();
    if (recorder_ && outputDevice())
        recorder_->SetOutputDevice(outputDevice()->deviceID);
}

Frame ZVSoundRecorderSource::latency() const
{
    if (!recorder_)
        return 0;
    return recorder_->inputLatency() + Frame(recorder_->InputRate() * recorder_->GraphLatency());
}

double ZVSoundRecorderSource::hardwareRate() const
{
    return recorder_ ? recorder_->InputRate() : 0;
}

QString ZVSoundRecorderSource::hardwareQuality() const
{
    if (!device_)
        return localized("N/A");
    return localized("%d bit / %0.1f kHz", device_->physicalFormat.bitsPerChannel(),
                     double(float(device_->nominalSampleRate() / 1000)));
}

void ZVSoundRecorderSource::setPlayThrough(bool on)
{
    if (recorder_)
        recorder_->SetSilence(!on);
}

bool ZVSoundRecorderSource::playThrough() const
{
    return recorder_ && !recorder_->GetSilence();
}

void ZVSoundRecorderSource::setChannelMap(const ChannelMap& map)
{
    channelMap_ = map;
    if (recorder_) {
        recorder_->SetChannelMap(channelMap_);
        collectChannelInfo();
    }
}

void ZVSoundRecorderSource::setVolumesLocked(bool locked)
{
    locked_ = locked;
    if (locked) {
        const float mean = (leftVolume() + rightVolume()) / 2;
        setVolume(mean, true, false);
        setVolume(mean, false, false);
    }
    emit volumesLockedChanged();
}

double ZVSoundRecorderSource::volumeInDecibelsForVolume(float volume, bool) const
{
    return DKDevice::volumeInDecibelsForVolume(volume);
}

void ZVSoundRecorderSource::graphDidFail(DKStream::Failure failure, const QString& reason)
{
    activity_.reset();
    if (failure == DKStream::Failure::AccessDenied) {
        // Told once a run; later inputs fail all the same, without a word.
        static std::atomic<bool> hasAsked = false;
        return fail(hasAsked.exchange(true) ? QString() : reason + "\n\n" + localized("Access Explanation"));
    }
    fail(reason);
}

void ZVSoundRecorderSource::inputRateDidChange(double rate)
{
    emit hardwareQualityChanged();
    emit icyData({{"streamtitle", localized("Sample rate switch", rate / 1000)}});
}

std::optional<DKDevice> ZVSoundRecorderSource::currentDevice() const
{
    return device_ ? DKDevice::deviceWithID(device_->deviceID) : std::nullopt;
}

void ZVSoundRecorderSource::resetRecorder()
{
    if (!recorder_)
        return;
    recorder_->MapChannels();
    collectChannelInfo();
}

void ZVSoundRecorderSource::collectChannelInfo()
{
    leftChannel_ = 1;
    rightChannel_ = 2;
    if (device_) {
        // The stored map decides, whatever map routes the recording.
        const ChannelMap map = defaults().value(setting::inputMap + device_->deviceType()).toList();
        for (const QVariant& item : map) {
            const QVariantMap entry = item.toMap();
            if (entry.value(channelMap::idKey) == channelMap::frontLeft)
                leftChannel_ = entry.value(channelMap::channelKey).toInt() + 1;
            else if (entry.value(channelMap::idKey) == channelMap::frontRight)
                rightChannel_ = entry.value(channelMap::channelKey).toInt() + 1;
        }
    }
    emit volumesChanged();
}

void ZVSoundRecorderSource::updateVolumes()
{
    if (isChangingVolumes_)
        return;
    const auto device = currentDevice();
    const auto volumeOf = [&](int channel) {
        if (!device)
            return 0.0f;
        return device->volumeForChannel(device->hasVolume(channel) ? channel : 0);
    };
    ZVBufferedRecorderSource::setLeftVolume(volumeOf(leftChannel_));
    ZVBufferedRecorderSource::setRightVolume(volumeOf(rightChannel_));
    emit volumesChanged();
}

bool ZVSoundRecorderSource::canSetVolume(int channel) const
{
    // Every channel of a server's device has its volume.
    return device_ && (device_->hasVolume(channel) || device_->hasVolume(0));
}

bool ZVSoundRecorderSource::controlsMaster(int channel) const
{
    return device_ && !device_->hasVolume(channel) && device_->hasVolume(0);
}

void ZVSoundRecorderSource::setVolume(float volume, bool left, bool rememberChange)
{
    const int channel = left ? leftChannel_ : rightChannel_;
    const int other = left ? rightChannel_ : leftChannel_;
    const auto store = [this](bool side, float value) {
        if (side)
            ZVBufferedRecorderSource::setLeftVolume(value);
        else
            ZVBufferedRecorderSource::setRightVolume(value);
    };
    store(left, volume);
    if (rememberChange) {
        isChangingVolumes_ = true;
        changingVolumes_.start();
    }
    const bool master = controlsMaster(channel);
    if (device_)
        device_->setVolume(volume, master ? 0 : channel);
    if (locked_) {
        store(!left, volume);
        if (!master && device_)
            device_->setVolume(volume, other);
    }
    emit volumesChanged();
}

void ZVSoundRecorderSource::deviceDidChange(unsigned deviceID)
{
    if (!device_ || deviceID != device_->deviceID)
        return;
    device_ = DKDevice::deviceWithID(deviceID).value_or(*device_);
    if (recorder_)
        recorder_->UpdateSampleRate();
    updateVolumes();
    emit hardwareQualityChanged();
}
