// How the sound of other applications is routed while something records them: the virtual device becomes
// the default output, the service plays what arrives there on to the real output, and the volume and
// mute of the virtual device, which the desktop's volume keys now change, are copied onto the real one.

#include "app/support/ZVDriverCommunicator.h"

#include "platform/devices/DKDevice.h"
#include "platform/devices/DKHardware.h"

#include <QJsonObject>

#include <algorithm>

namespace {

/// The server's name for the sound card inside the machine.
constexpr auto builtInTransport = "pci";

std::optional<DKDevice> virtualDevice()
{
    return DKDevice::deviceWithUID(ZVDriverCommunicator::virtualDeviceUID);
}

std::vector<DKDevice> outputDevices()
{
    std::vector<DKDevice> outputs;
    for (DKDevice& device : DKDevice::allDevices())
        if (device.channelsForDirection(DKDirection::Output) > 0)
            outputs.push_back(std::move(device));
    return outputs;
}

} // namespace

bool ZVDriverCommunicator::acceptableDevice(const DKDevice& device)
{
    return !device.deviceUID.contains(DKDevice::virtualDevicePrefix) && device.transportType != "airplay"
           && device.channelsForDirection(DKDirection::Output) > 0;
}

std::optional<DKDevice> ZVDriverCommunicator::currentDefaultDevice(unsigned systemID)
{
    const auto devices = DKDevice::allDevices();
    const auto find = [&](auto matches) -> std::optional<DKDevice> {
        const auto found = std::ranges::find_if(devices, [&](const DKDevice& device) {
            return device.direction == DKDirection::Output && acceptableDevice(device) && matches(device);
        });
        return found == devices.end() ? std::nullopt : std::optional(*found);
    };
    if (auto chosen = find([](const DKDevice& device) { return device.isDefault; }))
        return chosen;
    if (auto system = find([&](const DKDevice& device) { return device.deviceID == systemID; }))
        return system;
    return find([](const DKDevice&) { return true; });
}

QJsonObject ZVDriverCommunicator::driverSettingsFor(const std::optional<DKDevice>& systemDevice)
{
    if (!systemDevice)
        return {};
    QJsonObject settings{
        {"mute", true}, {"volume", systemDevice->hasVolume(0)}, {"output", systemDevice->deviceUID}};
    if (!systemDevice->deviceName.isEmpty())
        settings["name"] = systemDevice->deviceName + " Loopback";
    return settings;
}

std::optional<ZVDriverCommunicator::SystemChoice>
ZVDriverCommunicator::systemAfterListChange(const std::vector<DKDevice>& outputs, unsigned systemID,
                                            bool soleBuiltinOutput)
{
    bool present = false;
    int builtins = 0;
    unsigned candidate = 0;
    for (const DKDevice& device : outputs) {
        present = present || device.deviceID == systemID;
        if (device.transportType != builtInTransport)
            continue;
        ++builtins;
        if (device.deviceID != systemID)
            candidate = device.deviceID;
    }
    if (present && soleBuiltinOutput && candidate)
        return SystemChoice{candidate, false};
    if (present)
        return SystemChoice{systemID, soleBuiltinOutput};
    if (candidate)
        return SystemChoice{candidate, builtins == 1};
    return std::nullopt;
}

void ZVDriverCommunicator::createVirtualDeviceForClient(
    const void* client, std::function<void(unsigned systemID, unsigned captureID)> callback)
{
    post([this, client, callback = std::move(callback)] {
        if (clientList_.empty())
            startPlaythrough();
        clientList_.push_back(client);
        if (!callback)
            return;
        const auto capture = DKDevice::deviceWithUID(captureDeviceUID);
        callback(systemID_, capture ? capture->deviceID : 0);
    });
}

void ZVDriverCommunicator::destroyVirtualDeviceForClient(const void* client)
{
    if (!client)
        return;
    post([this, client] {
        std::erase(clientList_, client);
        if (clientList_.empty())
            stopPlaythrough();
    });
}

void ZVDriverCommunicator::startPlaythrough()
{
    if (playingThrough_ || !connected())
        return;
    adjustDefaultDeviceForPlaythrough();
    makeLoopbackDefault();
    playingThrough_ = true;
    // The hardware tells from its own thread; the reactions take their turn here.
    DKHardware::whileSignalsWait([this] {
        auto& hardware = DKHardware::shared();
        disconnect(&hardware, nullptr, this, nullptr);
        connect(
            &hardware, &DKHardware::deviceDidChange, this,
            [this](unsigned deviceID) { post([this, deviceID] { volumeHasChanged(deviceID); }); },
            Qt::DirectConnection);
        connect(
            &hardware, &DKHardware::defaultDeviceDidChange, this,
            [this] { post([this] { defaultOutputHasChanged(); }); }, Qt::DirectConnection);
        connect(
            &hardware, &DKHardware::deviceListDidChange, this,
            [this] { post([this] { deviceListHasChanged(); }); }, Qt::DirectConnection);
    });
}

void ZVDriverCommunicator::stopPlaythrough()
{
    disconnect(&DKHardware::shared(), nullptr, this, nullptr);
    const bool wasPlaying = playingThrough_.exchange(false);
    // The service puts the real output back as the default.
    if (wasPlaying || systemID_ != 0)
        ask({{"op", "updateVirtualDevice"}, {"settings", QJsonValue::Null}});
    systemID_ = 0;
}

void ZVDriverCommunicator::adjustDefaultDeviceForPlaythrough()
{
    const auto system = currentDefaultDevice(systemID_);
    systemID_ = system ? system->deviceID : 0;
    if (!system)
        return;
    sendDriverSettings();
    checkSoleBuiltin();
}

void ZVDriverCommunicator::sendDriverSettings()
{
    ask({{"op", "updateVirtualDevice"}, {"settings", driverSettingsFor(DKDevice::deviceWithID(systemID_))}});
}

void ZVDriverCommunicator::checkSoleBuiltin()
{
    const auto outputs = outputDevices();
    const auto system = std::ranges::find(outputs, systemID_.load(), &DKDevice::deviceID);
    soleBuiltinOutput_ =
        system != outputs.end() && system->transportType == builtInTransport
        && std::ranges::count(outputs, QString(builtInTransport), &DKDevice::transportType) == 1;
}

void ZVDriverCommunicator::makeLoopbackDefault()
{
    ask({{"op", "updateVirtualDevice"}, {"settings", QJsonObject{{"default", true}}}});
    const auto system = DKDevice::deviceWithID(systemID_);
    const auto loopback = virtualDevice();
    if (!system || !loopback)
        return;
    loopback->setVolume(system->volumeForChannel(0), 0);
    loopback->setMute(system->isMuted);
}

void ZVDriverCommunicator::volumeHasChanged(unsigned deviceID)
{
    const auto loopback = virtualDevice();
    if (!playingThrough_ || !loopback || loopback->deviceID != deviceID)
        return;
    const auto system = DKDevice::deviceWithID(systemID_);
    if (!system)
        return;
    // Setting what it is already would only come back as another change.
    if (std::abs(system->volumeForChannel(0) - loopback->volumeForChannel(0)) > 0.001f)
        system->setVolume(loopback->volumeForChannel(0), 0);
    if (system->isMuted != loopback->isMuted)
        system->setMute(loopback->isMuted);
}

void ZVDriverCommunicator::defaultOutputHasChanged()
{
    if (!playingThrough_)
        return;
    const auto devices = DKDevice::allDevices();
    const auto chosen = std::ranges::find_if(devices, [](const DKDevice& device) {
        return device.isDefault && device.direction == DKDirection::Output;
    });
    if (chosen == devices.end() || chosen->deviceUID == virtualDeviceUID)
        return;
    // A device that a person picks becomes the one we play on to, and ours the default again.
    adjustDefaultDeviceForPlaythrough();
    makeLoopbackDefault();
}

void ZVDriverCommunicator::deviceListHasChanged()
{
    if (!playingThrough_)
        return;
    const auto choice = systemAfterListChange(outputDevices(), systemID_, soleBuiltinOutput_);
    if (!choice) {
        adjustDefaultDeviceForPlaythrough();
        makeLoopbackDefault();
        return;
    }
    const bool moved = choice->systemID != systemID_;
    soleBuiltinOutput_ = choice->soleBuiltinOutput;
    systemID_ = choice->systemID;
    if (moved)
        sendDriverSettings();
}

void ZVDriverCommunicator::outputDeviceChosen(const QString& type)
{
    if (!playingThrough_)
        return;
    auto chosen = type.isEmpty() ? std::nullopt : DKDevice::deviceWithType(type);
    if (!chosen || !acceptableDevice(*chosen))
        chosen = currentDefaultDevice(systemID_);
    if (!chosen || chosen->deviceID == systemID_)
        return;
    systemID_ = chosen->deviceID;
    sendDriverSettings();
    checkSoleBuiltin();
}
