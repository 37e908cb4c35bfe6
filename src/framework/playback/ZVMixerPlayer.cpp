#include "framework/playback/ZVMixerPlayer.h"

#include "framework/pipeline/ZVMixerSource.h"

ZVMixerPlayer::ZVMixerPlayer(QObject* parent)
    : DevicePlayer(parent)
{
    setRange({});
}

void ZVMixerPlayer::setSources(std::vector<SourcePtr> sources)
{
    if (sources.empty())
        return load(nullptr);

    const DKStreamDescription stereo{sources.front()->format().sampleRate, 2};
    load(std::make_shared<ZVMixerSource>(stereo, std::move(sources)));
}

void ZVMixerPlayer::setFirstPos(Frame position)
{
    setRange({position, range()->last, range()->loop});
}

void ZVMixerPlayer::setLastPos(Frame position)
{
    setRange({range()->first, position, range()->loop});
}

void ZVMixerPlayer::setDoLoop(bool loop)
{
    setRange({range()->first, range()->last, loop});
}
