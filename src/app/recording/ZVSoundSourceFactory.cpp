#include "app/recording/ZVSoundSourceFactory.h"

#include "app/recording/ZVRecorderSource.h"
#include "platform/system/UserDefaults.h"

QString ZVSoundSourceFactory::settingsKey(const InputDescription& description)
{
    return settingsKeyPrefix + description.summary();
}

std::unique_ptr<ZVRecorderSource>
ZVSoundSourceFactory::sourceForDescription(const InputDescription& description)
{
    return sourceForDescription(description, defaults().value(settingsKey(description)).toMap());
}

ZVRecorderSource* ZVSoundSourceFactory::currentSource() const
{
    return static_cast<ZVRecorderSource*>(currentSource_.data());
}

void ZVSoundSourceFactory::setCurrentSource(ZVRecorderSource* source)
{
    currentSource_ = source;
}

std::unique_ptr<ZVRecorderSource>
ZVSimpleSoundSourceFactory::sourceForDescription(const InputDescription& description, const QVariantMap&)
{
    auto source = maker_();
    if (source)
        source->setDevice(description);
    return source;
}
