#include "app/recording/ZVSoundRecorderSourceFactory.h"

#include "app/recording/ZVRecordSettingsController.h"
#include "app/recording/ZVSoundRecorderSource.h"
#include "framework/core/Strings.h"
#include "framework/ui/Buttons.h"

std::shared_ptr<ZVSoundRecorderSourceFactory>
ZVSoundRecorderSourceFactory::factoryForDevice(std::optional<DKDevice> device, DKDirection direction)
{
    return std::make_shared<ZVSoundRecorderSourceFactory>(std::move(device), direction);
}

std::unique_ptr<ZVRecorderSource>
ZVSoundRecorderSourceFactory::sourceForDescription(const InputDescription& description,
                                                   const QVariantMap& settings)
{
    auto source = std::make_unique<ZVSoundRecorderSource>();
    source->setDevice(description);
    if (settings.contains(channelsKey))
        source->setChannelMap(settings.value(channelsKey).toList());
    return source;
}

ZVSoundRecorderSourceFactory::ZVSoundRecorderSourceFactory(std::optional<DKDevice> device,
                                                           DKDirection direction)
    : device_(std::move(device))
    , direction_(direction)
{
}

ZVSoundRecorderSourceFactory::~ZVSoundRecorderSourceFactory()
{
    delete view_.data();
}

QWidget* ZVSoundRecorderSourceFactory::settingsView()
{
    if (!device_)
        return nullptr;
    if (!view_) {
        auto* button = new ZVWiderButton(localized("Advanced Settings..."));
        QObject::connect(button, &QPushButton::clicked, button, [this] { runSettings(); });
        view_ = button;
    }
    return view_;
}

void ZVSoundRecorderSourceFactory::runSettings()
{
    if (!settingsController_)
        settingsController_ = std::make_unique<ZVRecordSettingsController>();
    settingsController_->setDirection(direction_);
    if (settings().contains(channelsKey))
        settingsController_->setChannelMap(settings().value(channelsKey).toList());

    QWidget* window = view_ ? view_->window() : nullptr;
    settingsController_->runDevice(device_, window, [this](int result) {
        if (result == ZVRecordSettingsController::aborted)
            return;
        const ChannelMap map = settingsController_->channelMap();
        if (map.isEmpty())
            return;
        setSettings({{channelsKey, map}});
        if (auto* source = dynamic_cast<ZVSoundRecorderSource*>(currentSource()))
            source->setChannelMap(map);
    });
}
