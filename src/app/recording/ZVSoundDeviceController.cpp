#include "app/recording/ZVSoundDeviceController.h"

#include "app/widgets/PanelForm.h"
#include "framework/core/Strings.h"
#include "platform/devices/DKHardware.h"

#include <QHeaderView>

ZVSoundDeviceController::ZVSoundDeviceController(DKDirection direction, QWidget* parent)
    : QTableWidget(0, 3, parent)
    , direction_(direction)
{
    setUpChoiceTable(*this, {"Device", "Port", "Connection"},
                     direction == DKDirection::Output ? "Output devices" : "Input devices");

    // The hardware tells from the audio thread; the receiver brings it here.
    connect(&DKHardware::shared(), &DKHardware::deviceListDidChange, this,
            &ZVSoundDeviceController::changeDevices, Qt::QueuedConnection);
    connect(&DKHardware::shared(), &DKHardware::deviceDidChange, this,
            &ZVSoundDeviceController::changeDevices, Qt::QueuedConnection);
    connect(this, &QTableWidget::itemSelectionChanged, this, &ZVSoundDeviceController::selectionDidChange);
    setupDevices();
}

bool ZVSoundDeviceController::setupDevices()
{
    isSetting_ = true;
    std::vector<DeviceDescription> list = deviceListForDirection(direction_);
    const bool different = list != devices_;
    if (different) {
        const std::optional<DeviceDescription> shown = chosen_;
        devices_ = std::move(list);
        clearSelection();
        setRowCount(int(devices_.size()));
        for (int row = 0; row < rowCount(); ++row) {
            const DeviceDescription& device = devices_[std::size_t(row)];
            setChoiceRow(*this, row, {device.device, device.source, device.port}, device.bold);
        }
        if (shown)
            if (const auto again = deviceMatchingSummary(summaryForDescription(*shown), devices_))
                select(*again);
    }
    isSetting_ = false;
    return different;
}

void ZVSoundDeviceController::select(const DeviceDescription& device)
{
    const auto found = std::find(devices_.begin(), devices_.end(), device);
    if (found == devices_.end())
        return;
    const bool quiet = std::exchange(isSetting_, true);
    selectRow(int(found - devices_.begin()));
    chosen_ = device;
    isSetting_ = quiet;
}

void ZVSoundDeviceController::showChosen(const DeviceDescription& device)
{
    currentSummary_ = summaryForDescription(device);
    chosen_.reset();
    const bool quiet = std::exchange(isSetting_, true);
    clearSelection();
    isSetting_ = quiet;
    select(device);
}

void ZVSoundDeviceController::selectDefaultDevice()
{
    const DeviceDescription device = defaultDeviceDescriptionForDirection(direction_);
    currentSummary_ = summaryForDescription(device);
    select(device);
}

void ZVSoundDeviceController::changeDevices()
{
    if (!setupDevices())
        return;
    if (currentSummary_.isEmpty())
        currentSummary_ = summaryForDescription(defaultDeviceDescriptionForDirection(direction_));
    if (const auto device = deviceMatchingSummary(currentSummary_, devices_))
        select(*device);
    emit changedDeviceList();
}

void ZVSoundDeviceController::selectionDidChange()
{
    if (isSetting_)
        return;
    const QList<QTableWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const DeviceDescription& device = devices_.at(std::size_t(selected.first()->row()));
    chosen_ = device;
    currentSummary_ = summaryForDescription(device);
    emit changed(device);
}
