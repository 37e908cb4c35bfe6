#include "app/preferences/SoundPrefsPanel.h"

#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVSoundDeviceController.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "app/widgets/PanelForm.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/OutputRouting.h"
#include "platform/system/UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(localized(text));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

void ZVSoundPrefsPanel::selectDevice(const ZVSoundDeviceController& table, const DeviceDescription& device)
{
    const QString summary = summaryForDescription(device);
    defaults().setValue(deviceSummaryKey(table.direction()), summary);
    if (table.direction() != DKDirection::Output)
        return;
    // The port first, so that the player that follows the setting opens the device on it.
    if (const auto chosen = DKDevice::deviceWithType(device.id); chosen && !device.bold)
        chosen->setDataSource(device.source);
    defaults().setValue(setting::outputDevice,
                        QVariantMap{{outputDeviceIDKey, device.id}, {"source", device.source}});
}

QWidget* ZVSoundPrefsPanel::makeView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 16, 20, 16);
    output_ = new ZVSoundDeviceController(DKDirection::Output);
    input_ = new ZVSoundDeviceController(DKDirection::Input);
    layout->addWidget(heading("Output"));
    layout->addWidget(explanationLabel("Documents play through this device. A change takes effect at once, "
                                       "also in documents that are playing."));
    layout->addWidget(output_, 1);
    settingsHolders_[0] = new QWidget;
    layout->addWidget(settingsHolders_[0]);
    layout->addSpacing(8);
    layout->addWidget(heading("Input"));
    layout->addWidget(explanationLabel("Recordings are made from this device."));
    layout->addWidget(input_, 1);
    settingsHolders_[1] = new QWidget;
    layout->addWidget(settingsHolders_[1]);
    for (QWidget* holder : settingsHolders_) {
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
    }
    for (ZVSoundDeviceController* table : {output_, input_}) {
        table->setMinimumSize(520, 130);
        QObject::connect(table, &ZVSoundDeviceController::changed, table,
                         [this, table](const DeviceDescription& device) {
                             selectDevice(*table, device);
                             showSettings(*table);
                         });
        QObject::connect(table, &ZVSoundDeviceController::changedDeviceList, table,
                         [this] { resetDevicesToDefaults(); });
        table->selectDefaultDevice();
        showSettings(*table);
    }
    return view;
}

void ZVSoundPrefsPanel::resetDevicesToDefaults()
{
    input_->selectDefaultDevice();
    output_->selectDefaultDevice();
    showSettings(*input_);
    showSettings(*output_);
}

void ZVSoundPrefsPanel::showSettings(const ZVSoundDeviceController& table)
{
    const std::size_t side = table.direction() == DKDirection::Input ? 1 : 0;
    const auto device = table.deviceDescription();
    // The same device keeps its factory, and so a settings sheet that is open.
    if (device && chosen_[side].sourceFactory && chosen_[side].device == *device)
        return;
    // The old factory takes its control with it.
    chosen_[side] = {};
    if (device) {
        chosen_[side] = inputDescriptionFor(*device, table.direction());
        if (QWidget* control = chosen_[side].sourceFactory->settingsView())
            static_cast<QHBoxLayout*>(settingsHolders_[side]->layout())->insertWidget(0, control);
    }
}
