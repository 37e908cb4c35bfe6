#include "support/Sounds.h"

#include "framework/model/ZVSoundReader.h"
#include "platform/system/UserDefaults.h"

SoundData dataOf(const Planes& planes, float rate, int bytes)
{
    return SoundData::fromSource(sourceOf(planes, rate), {rate, bytes, int(planes.size())});
}

SoundPtr soundOf(const Planes& planes, float rate, int bytes)
{
    return ZVSound::soundWithData(dataOf(planes, rate, bytes));
}

TrackPtr trackOf(const Planes& planes, float rate, int bytes)
{
    return ZVTrack::trackForSound(dataOf(planes, rate, bytes));
}

Planes planesOf(const SoundData& data)
{
    return pullAll(*ZVSoundReader::readSound(data));
}

Planes planesOf(const ReadableSound& sound)
{
    return planesOf(sound.data());
}

Planes planesOf(const ReadableTrack& track)
{
    return planesOf(track.sound());
}

ScopedSetting::ScopedSetting(QString key, const QVariant& value)
    : key_(std::move(key))
    , previous_(defaults().isStored(key_) ? defaults().value(key_) : QVariant())
{
    defaults().setValue(key_, value);
}

ScopedSetting::~ScopedSetting()
{
    defaults().setValue(key_, previous_);
}

TrackPtr TestOwner::own(TrackPtr track)
{
    track->setOwner(this);
    QObject::connect(track.get(), &ZVTrack::swapped, &markers,
                     [this](const ZVSoundSelection& range, Frame newLength) {
                         markers.followSwap(range, newLength, false);
                     });
    return track;
}

AccessGuard TestOwner::accessWithTask(ZVProcessing& task)
{
    task.throwIfCancelled();
    ++grants_;
    return AccessGuard([this] { --grants_; });
}

void PrintTo(const ZVSoundSelection& selection, std::ostream* stream)
{
    *stream << '[' << selection.start() << ", " << selection.end() << ") mask " << selection.mask();
}

void PrintTo(const Gap& gap, std::ostream* stream)
{
    *stream << gap.pos << '+' << gap.length << (gap.locked ? " locked" : "");
}

void PrintTo(const ZVVolume& point, std::ostream* stream)
{
    *stream << point.volume << '@' << point.position;
}
