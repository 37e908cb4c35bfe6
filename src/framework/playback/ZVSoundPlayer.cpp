#include "framework/playback/ZVSoundPlayer.h"

ZVSoundPlayer::ZVSoundPlayer(SourcePtr source, QObject* parent)
    : DevicePlayer(parent)
{
    setSource(std::move(source));
}

void ZVSoundPlayer::setSource(SourcePtr source)
{
    bypassable_ = std::dynamic_pointer_cast<Bypassable>(source);
    load(std::move(source));
}

void ZVSoundPlayer::setBypass(bool bypass)
{
    if (bypassable_)
        bypassable_->setBypass(bypass);
}
