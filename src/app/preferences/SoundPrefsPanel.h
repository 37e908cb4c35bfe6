#pragma once

#include "app/recording/InputDescription.h"
#include "app/widgets/ZVBasicPrefsPanel.h"

#include <array>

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
    /// Shows the settings control of the table's chosen device under it.
    void showSettings(const ZVSoundDeviceController& table);

    ZVSoundDeviceController* output_ = nullptr;
    ZVSoundDeviceController* input_ = nullptr;
    /// For the output and the input table: the chosen device, whose factory owns the control, and where it
    /// is shown.
    std::array<InputDescription, 2> chosen_;
    std::array<QWidget*, 2> settingsHolders_{};
};
