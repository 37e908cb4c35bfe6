#pragma once

#include "app/recording/ZVSoundSourceFactory.h"
#include "platform/devices/DKDevice.h"

#include <QPointer>

#include <optional>

class ZVRecordSettingsController;

/// Makes the sources of a device of the sound server, routed by the channel map of its settings.
class ZVSoundRecorderSourceFactory final : public ZVSoundSourceFactory {
public:
    /// The key of the channel map in an input's settings.
    static constexpr auto channelsKey = "channels";

    /// Without a device it stands for the system's default input.
    static std::shared_ptr<ZVSoundRecorderSourceFactory> factoryForDevice(std::optional<DKDevice> device,
                                                                          DKDirection direction);

    ZVSoundRecorderSourceFactory(std::optional<DKDevice> device, DKDirection direction);
    ~ZVSoundRecorderSourceFactory() override;

    const std::optional<DKDevice>& device() const { return device_; }
    DKDirection direction() const { return direction_; }

    using ZVSoundSourceFactory::sourceForDescription;
    std::unique_ptr<ZVRecorderSource> sourceForDescription(const InputDescription& description,
                                                           const QVariantMap& settings) override;

    /// "Advanced Settings...", which opens the device's settings sheet; none for the system's default.
    QWidget* settingsView() override;
    /// The sheet's channel map becomes the factory's settings, and the current source's map at once.
    void runSettings();
    ZVRecordSettingsController* settingsController() const { return settingsController_.get(); }

private:
    std::optional<DKDevice> device_;
    DKDirection direction_;
    QPointer<QWidget> view_;
    std::unique_ptr<ZVRecordSettingsController> settingsController_;
};
