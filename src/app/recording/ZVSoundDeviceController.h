#pragma once

#include "framework/playback/DeviceDescriptions.h"

#include <QTableWidget>

#include <optional>
#include <vector>

/// The table of the sound devices of one direction, a row for each port. It follows the server's
/// device list while it lives, keeping the chosen device selected. Main thread.
class ZVSoundDeviceController final : public QTableWidget {
    Q_OBJECT

public:
    explicit ZVSoundDeviceController(DKDirection direction, QWidget* parent = nullptr);

    DKDirection direction() const { return direction_; }
    const std::vector<DeviceDescription>& devices() const { return devices_; }
    /// Refills the table; answers whether the list changed.
    bool setupDevices();
    /// Selects the one that the settings hold for the direction, else the system's default.
    void selectDefaultDevice();
    /// Shows the device as the chosen one, without telling; a device not in the table is shown as none.
    void showChosen(const DeviceDescription& device);
    /// The last one that the person chose.
    std::optional<DeviceDescription> deviceDescription() const { return chosen_; }

signals:
    /// The person chose a device.
    void changed(const DeviceDescription& device);
    /// The server's list changed, and the table with it.
    void changedDeviceList();

private:
    void changeDevices();
    void select(const DeviceDescription& device);
    void selectionDidChange();

    DKDirection direction_;
    std::vector<DeviceDescription> devices_;
    std::optional<DeviceDescription> chosen_;
    QString currentSummary_;
    bool isSetting_ = false;
};
