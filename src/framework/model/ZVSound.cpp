#include "framework/model/ZVSound.h"

#include <QCoreApplication>

namespace {

ZVSoundSelection fitted(const ZVSoundSelection& selection, Frame length)
{
    return selection.isEmpty() ? selection : selection.clampedTo(length);
}

} // namespace

ZVSound::ZVSound(SoundData data)
    : data_(std::move(data))
{
    // The worker that makes it may end first. No event is ever posted to a sound, which is what lets
    // any thread destroy it.
    moveToThread(QCoreApplication::instance()->thread());
}

void ZVSound::setData(SoundData data, const ZVSoundSelection& selection)
{
    store(std::move(data), selection);
}

void ZVSound::setData(SoundData data)
{
    store(std::move(data), std::nullopt);
}

void ZVSound::store(SoundData data, std::optional<ZVSoundSelection> selection)
{
    std::unique_lock lock(mutex_);
    const ZVSoundSelection old = selection_;
    selection_ = fitted(selection.value_or(old), data.length());
    const bool selectionDiffers = selection_ != old;
    // The old samples are freed with the parameter, after the lock.
    std::swap(data_, data);
    lock.unlock();

    emit changed();
    if (selectionDiffers)
        emit selectionChanged();
}

void ZVSound::setRate(float rate)
{
    SoundData next = data();
    next.setRate(rate);
    setData(std::move(next));
}

void ZVSound::setLength(Frame length)
{
    SoundData next = data();
    next.setLength(length);
    setData(std::move(next));
}

Frame ZVSound::writeData(std::span<const std::byte> frames, Frame position)
{
    SoundData next = data();
    const Frame count = std::ssize(frames) / next.quality().bytesPerFrame();
    if (count == 0 || position < 0 || position > next.length())
        return 0;

    const SoundData rest = next.slice(position + count, next.length());
    next.setLength(position);
    next.append(frames);
    next.append(rest);
    setData(std::move(next));
    return count;
}

void ZVSound::swapWith(ZVSound& other)
{
    SoundData next = data();
    const SoundData incoming = other.data();
    const ZVSoundSelection range = selection().clampedTo(next.length());
    const SoundData outgoing = next.slice(range.start(), range.end());
    next.replace(range.start(), range.end(), incoming);

    setData(std::move(next), {range.start(), range.start() + incoming.length(), range.mask()});
    other.setData(outgoing, {0, outgoing.length()});
}

ZVSoundSelection ZVSound::selection() const
{
    const std::scoped_lock lock(mutex_);
    return selection_;
}

void ZVSound::setSelection(const ZVSoundSelection& selection)
{
    {
        const std::scoped_lock lock(mutex_);
        const ZVSoundSelection next = fitted(selection, data_.length());
        if (std::exchange(selection_, next) == next)
            return;
    }
    emit selectionChanged();
}

ZVSoundQuality ZVSound::qualityForSelection() const
{
    const ZVSoundQuality whole = quality();
    return whole.withChannels(selection().channelsAffected(whole.channels));
}
