#include "framework/model/ZVDataFragmentPointer.h"

#include "platform/dsp/SampleCoding.h"

namespace {

constexpr Frame framesPerPoint = SoundSummary::framesPerPoint;

/// Decodes the frames a little at a time, so that the floats stay in the cache.
template <typename Use>
void forEachDecoded(std::span<const std::byte> frames, const ZVSoundQuality& quality, Use use)
{
    thread_local AudioBuffer scratch;
    const auto frameSize = std::size_t(quality.bytesPerFrame());
    while (frames.size() >= frameSize) {
        const std::size_t count = std::min<std::size_t>(frames.size() / frameSize, 4 * framesPerPoint);
        const AudioBlock block = scratch.reshape(quality.channels, Frame(count));
        decodeSamples(frames, quality.format(), block);
        use(block);
        frames = frames.subspan(count * frameSize);
    }
}

Frame framesIn(std::span<const std::byte> frames, const ZVSoundQuality& quality)
{
    return std::ssize(frames) / quality.bytesPerFrame();
}

Frame framesIn(AudioBlock frames, const ZVSoundQuality&)
{
    return frames.frames();
}

/// Puts the frames in bytes of the quality.
void store(std::span<const std::byte> frames, const ZVSoundQuality&, std::span<std::byte> bytes)
{
    std::ranges::copy(frames.first(bytes.size()), bytes.begin());
}

void store(AudioBlock frames, const ZVSoundQuality& quality, std::span<std::byte> bytes)
{
    encodeSamples(frames, quality.format(), bytes);
}

} // namespace

struct ZVDataFragmentPointer::Store {
    Store(const ZVSoundQuality& quality, std::unique_ptr<ZVDataFragment> fragment, Frame capacity,
          SoundSummary summary, Frame used, bool exactSummary)
        : quality(quality)
        , fragment(std::move(fragment))
        , capacity(capacity)
        , summary(std::move(summary))
        , used(used)
        , exactSummary(exactSummary)
    {
    }

    const ZVSoundQuality quality;
    const std::unique_ptr<ZVDataFragment> fragment;
    const Frame capacity;
    SoundSummary summary;
    /// The frames that some sound has claimed.
    std::atomic<Frame> used;
    /// A summary handed over with finished files was measured by whoever wrote them, perhaps before
    /// the samples were rounded.
    const bool exactSummary;

    /// In memory the frames are put where they lie, and their summary is taken from there at once.
    template <typename Frames>
    void write(Frames frames, Frame position)
    {
        const auto size = std::size_t(framesIn(frames, quality) * quality.bytesPerFrame());
        const auto offset = std::size_t(position * quality.bytesPerFrame());
        if (const auto memory = fragment->memory(); !memory.empty()) {
            const auto bytes = memory.subspan(offset, size);
            store(frames, quality, bytes);
            return summarize(bytes, position);
        }
        thread_local std::vector<std::byte> scratch;
        scratch.resize(std::max(scratch.size(), size));
        const auto bytes = std::span(scratch).first(size);
        store(frames, quality, bytes);
        fragment->writeData(bytes, qint64(offset));
        summarize(bytes, position);
    }

    void summarize(std::span<const std::byte> frames, Frame position)
    {
        if (const auto format = quality.format(); format.sampleType == SampleType::Int16 && !format.bigEndian)
            return summary.writeSummaryAt(position, frames);
        forEachDecoded(frames, quality, [&](AudioBlock block) {
            summary.writeSummaryAt(position, block);
            position += block.frames();
        });
    }

    Peaks measure(Frame from, Frame to) const
    {
        Peaks peaks(quality.channels);
        std::ranges::fill(peaks, 0);
        if (from == to)
            return peaks;

        std::vector<std::byte> frames(std::size_t((to - from) * quality.bytesPerFrame()));
        fragment->readData(frames, from * quality.bytesPerFrame());
        forEachDecoded(frames, quality, [&](AudioBlock block) {
            for (int channel = 0; channel < block.channels(); ++channel)
                peaks[channel] = std::max(peaks[channel], SoundSummary::peakOf(block.channel(channel)));
        });
        return peaks;
    }
};

ZVDataFragmentPointer::ZVDataFragmentPointer(std::shared_ptr<Store> store, Frame offset, Frame length)
    : store_(std::move(store))
    , offset_(offset)
    , length_(length)
    , head_(store_->measure(offset_, innerStart()))
    , tail_(store_->measure(innerEnd(), offset_ + length_))
{
}

ZVDataFragmentPointer ZVDataFragmentPointer::silence(Frame length)
{
    ZVDataFragmentPointer pointer;
    pointer.length_ = length;
    return pointer;
}

ZVDataFragmentPointer ZVDataFragmentPointer::allocate(const ZVSoundQuality& quality, Frame capacity,
                                                      std::span<const std::byte> frames)
{
    return allocateFor(quality, capacity, frames);
}

ZVDataFragmentPointer ZVDataFragmentPointer::allocate(const ZVSoundQuality& quality, Frame capacity,
                                                      AudioBlock frames)
{
    return allocateFor(quality, capacity, frames);
}

template <typename Frames>
ZVDataFragmentPointer ZVDataFragmentPointer::allocateFor(const ZVSoundQuality& quality, Frame capacity,
                                                         Frames frames)
{
    const Frame length = framesIn(frames, quality);
    auto store =
        std::make_shared<Store>(quality, ZVDataFragmentManager::allocate(capacity * quality.bytesPerFrame()),
                                capacity, SoundSummary(quality.channels, capacity), length, true);
    store->write(frames, 0);
    return {std::move(store), 0, length};
}

ZVDataFragmentPointer ZVDataFragmentPointer::adopt(const ZVSoundQuality& quality,
                                                   std::unique_ptr<ZVDataFragment> fragment, Frame length,
                                                   SoundSummary summary)
{
    return {std::make_shared<Store>(quality, std::move(fragment), length, std::move(summary), length, false),
            0, length};
}

Frame ZVDataFragmentPointer::capacity() const
{
    return store_ ? store_->capacity : 0;
}

Frame ZVDataFragmentPointer::innerStart() const
{
    return std::min((offset_ + framesPerPoint - 1) / framesPerPoint * framesPerPoint, offset_ + length_);
}

Frame ZVDataFragmentPointer::innerEnd() const
{
    return std::max((offset_ + length_) / framesPerPoint * framesPerPoint, innerStart());
}

void ZVDataFragmentPointer::readData(std::span<std::byte> frames, Frame position) const
{
    if (store_)
        store_->fragment->readData(frames, (offset_ + position) * store_->quality.bytesPerFrame());
    else
        std::ranges::fill(frames, std::byte{});
}

std::span<const std::byte> ZVDataFragmentPointer::framesInMemory() const
{
    if (!store_)
        return {};
    const int frameSize = store_->quality.bytesPerFrame();
    const auto memory = store_->fragment->memory();
    return memory.empty()
               ? memory
               : memory.subspan(std::size_t(offset_ * frameSize), std::size_t(length_ * frameSize));
}

SoundSummary::Peak ZVDataFragmentPointer::peak(int channel, Frame from, Frame to) const
{
    if (!store_)
        return 0;

    from += offset_;
    to += offset_;
    SoundSummary::Peak peak =
        store_->summary.peak(channel, std::max(from, innerStart()), std::min(to, innerEnd()));
    if (from < innerStart())
        peak = std::max(peak, head_[channel]);
    if (to > innerEnd())
        peak = std::max(peak, tail_[channel]);
    return peak;
}

bool ZVDataFragmentPointer::summaryIsExact() const
{
    return !store_ || store_->exactSummary;
}

ZVDataFragmentPointer ZVDataFragmentPointer::slice(Frame from, Frame to) const
{
    return store_ ? ZVDataFragmentPointer(store_, offset_ + from, to - from) : silence(to - from);
}

std::optional<ZVDataFragmentPointer>
ZVDataFragmentPointer::extendedBy(std::span<const std::byte> frames) const
{
    return extendedWith(frames);
}

std::optional<ZVDataFragmentPointer> ZVDataFragmentPointer::extendedBy(AudioBlock frames) const
{
    return extendedWith(frames);
}

template <typename Frames>
std::optional<ZVDataFragmentPointer> ZVDataFragmentPointer::extendedWith(Frames frames) const
{
    const Frame count = framesIn(frames, store_->quality);
    Frame end = offset_ + length_;
    if (!store_->used.compare_exchange_strong(end, end + count))
        return std::nullopt;

    store_->write(frames, end);
    return ZVDataFragmentPointer(store_, offset_, length_ + count);
}
