#pragma once

#include "app/preferences/ZVBasicPrefsPanel.h"

class ZVSoundDeviceController;
struct DeviceDescription;

/// The devices that playback and recording use.
class ZVSoundPrefsPanel final : public ZVBasicPrefsPanel {
public:
    QString identifier() const override { return "ZVBSoundPrefsPanel"; }
    QString label() const override { return "Sound"; }
    QString iconName() const override { return "speaker"; }

    ZVSoundDeviceController* outputDeviceController() const { return output_; }
    ZVSoundDeviceController* inputDeviceController() const { return input_; }

    /// Stores the choice of a device table.
    static void selectDevice(const ZVSoundDeviceController& table, const DeviceDescription& device);

protected:
    QWidget* makeView() override;

private:
    void resetDevicesToDefaults();

    ZVSoundDeviceController* output_ = nullptr;
    ZVSoundDeviceController* input_ = nullptr;
};
