#include "framework/model/SoundData.h"

#include "framework/core/CTempFile.h"
#include "framework/model/FragmentTree.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "platform/dsp/SampleCoding.h"

namespace {

constexpr Frame blockFrames = 16384;

/// For bytes on their way between a block and storage; good until this thread asks again.
std::span<std::byte> scratchBytes(Frame frames, const ZVSoundQuality& quality)
{
    thread_local std::vector<std::byte> bytes;
    const auto size = std::size_t(frames * quality.bytesPerFrame());
    bytes.resize(std::max(bytes.size(), size));
    return {bytes.data(), size};
}

FragmentTree silentTree(Frame length, const ZVSoundQuality& quality)
{
    return leafFor(ZVDataFragmentPointer::silence(length), quality.channels);
}

Frame framesIn(std::span<const std::byte> frames, const ZVSoundQuality& quality)
{
    return std::ssize(frames) / quality.bytesPerFrame();
}

Frame framesIn(AudioBlock frames, const ZVSoundQuality&)
{
    return frames.frames();
}

std::span<const std::byte> firstFrames(std::span<const std::byte> frames, Frame count,
                                       const ZVSoundQuality& quality)
{
    return frames.first(std::size_t(count * quality.bytesPerFrame()));
}

AudioBlock firstFrames(AudioBlock frames, Frame count, const ZVSoundQuality&)
{
    return frames.first(count);
}

/// The tree followed by as many of the frames as one fragment takes: bytes of the quality, or samples
/// that are rounded to it.
template <typename Frames>
FragmentTree appendSome(const FragmentTree& tree, Frames frames, const ZVSoundQuality& quality)
{
    const Frame count = framesIn(frames, quality);
    const auto atMost = [&](Frame room) { return firstFrames(frames, std::min(count, room), quality); };

    Frame capacity = count;
    if (tree) {
        const ZVDataFragmentPointer& last = lastPointer(*tree);
        if (last.room() == 0) // Doubling keeps a short sound small, and the fragments of a long one few.
            capacity = std::max(count, 2 * last.capacity());
        else if (auto extended = last.extendedBy(atMost(last.room())))
            return withLastLeaf(*tree, leafFor(std::move(*extended), quality.channels));
    }
    capacity = std::min(capacity,
                        std::max<Frame>(ZVDataFragmentManager::largestFragment / quality.bytesPerFrame(), 1));
    return joinTrees(tree, leafFor(ZVDataFragmentPointer::allocate(quality, capacity, atMost(capacity)),
                                   quality.channels));
}

Frame lengthOf(const FragmentTree& tree)
{
    return tree ? tree->length : 0;
}

} // namespace

SoundData::SoundData(const ZVSoundQuality& quality, Frame length)
    : quality_(quality)
{
    setRoot(silentTree(length, quality));
}

SoundData SoundData::fromSource(SourcePtr source, const ZVSoundQuality& quality, ZVProcessing& task)
{
    source = ZVAudioConverter::adapt(std::move(source), quality.format());
    const RunningSource running(*source);

    SoundData data(quality);
    // A short source, as each track of a small file with many channels is, needs no full block.
    const Frame expected = source->approximateFrames();
    AudioBuffer buffer(quality.channels,
                       expected >= 0 ? std::clamp<Frame>(expected, 256, blockFrames) : blockFrames);
    for (;;) {
        task.progress(source->approximatePos());
        if (const Frame frames = fillBlock(*source, buffer.block()); frames > 0)
            data.append(buffer.block().first(frames));
        else if (source->starved())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else
            return data;
    }
}

SoundData SoundData::fromFiles(const ZVSoundQuality& quality, std::vector<std::unique_ptr<CTempFile>> files,
                               SoundSummary summary)
{
    qint64 size = 0;
    for (const auto& file : files)
        size += file->GetEOF();

    SoundData data(quality);
    data.setRoot(leafFor(ZVDataFragmentPointer::adopt(quality, ZVDataFragmentManager::adopt(std::move(files)),
                                                      size / quality.bytesPerFrame(), std::move(summary)),
                         quality.channels));
    return data;
}

void SoundData::setRoot(FragmentTree root)
{
    root_ = std::move(root);
    length_ = lengthOf(root_);
}

void SoundData::readData(std::span<std::byte> frames, Frame position) const
{
    const int frameSize = quality_.bytesPerFrame();
    const Frame count = std::ssize(frames) / frameSize;
    const auto inside = ZVSoundSelection(-position, length_ - position).clampedTo(count);
    const auto before = std::size_t(inside.start() * frameSize);
    const auto size = std::size_t(inside.length() * frameSize);

    std::ranges::fill(frames.first(before), std::byte{});
    if (size > 0)
        readTree(*root_, frames.subspan(before, size), position + inside.start(), frameSize);
    std::ranges::fill(frames.subspan(before + size), std::byte{});
}

void SoundData::read(AudioBlock block, Frame position) const
{
    const int frameSize = quality_.bytesPerFrame();
    for (Frame done = 0; done < block.frames();) {
        Frame count = std::min(blockFrames, block.frames() - done);
        const Frame at = position + done;
        if (at >= 0 && at < length_) {
            // Samples in memory are decoded where they lie.
            const auto [leaf, start] = leafAt(*root_, at);
            count = std::min(count, start + leaf.length() - at);
            if (const auto stored = leaf.framesInMemory(); !stored.empty()) {
                decodeSamples(stored.subspan(std::size_t((at - start) * frameSize)), quality_.format(),
                              block.slice(done, count));
                done += count;
                continue;
            }
        }
        const AudioBlock part = block.slice(done, count);
        const auto bytes = scratchBytes(part.frames(), quality_);
        readData(bytes, at);
        decodeSamples(bytes, quality_.format(), part);
        done += count;
    }
}

void SoundData::retrieveSummary(Frame from, Frame to, int channel, std::span<float> peaks) const
{
    if (channel < 0 || channel >= quality_.channels) {
        std::ranges::fill(peaks, 0.0f);
        return;
    }
    retrieveSummaries(from, to, channel, {&peaks, 1});
}

void SoundData::retrieveSummary(Frame from, Frame to, std::span<std::vector<float>> channels) const
{
    std::vector<std::span<float>> peaks(channels.begin(), channels.end());
    const auto kept = std::min<std::size_t>(peaks.size(), std::size_t(quality_.channels));
    for (const std::span<float> beyond : std::span(peaks).subspan(kept))
        std::ranges::fill(beyond, 0.0f);
    retrieveSummaries(from, to, 0, std::span(peaks).first(kept));
}

void SoundData::retrieveSummaries(Frame from, Frame to, int first,
                                  std::span<const std::span<float>> channels) const
{
    if (channels.empty())
        return;
    const std::size_t columns = channels[0].size();
    const auto count = int(channels.size());
    std::vector<SoundSummary::Peak> peaks(columns * channels.size());
    if (root_ && from < to) {
        std::vector<PeakQuery> ranges(columns);
        const double width = double(to - from) / double(columns);
        const auto edge = [&](std::size_t index) {
            return index == columns ? to : from + Frame(double(index) * width);
        };
        for (std::size_t index = 0; index < columns; ++index)
            ranges[index] = {edge(index), std::max(edge(index + 1), edge(index) + 1)};
        collectPeaks(*root_, 0, {ranges, first, count, peaks});
    }
    for (int channel = 0; channel < count; ++channel)
        for (std::size_t column = 0; column < columns; ++column)
            channels[std::size_t(channel)][column] =
                float(peaks[column * std::size_t(count) + std::size_t(channel)]) / SoundSummary::fullScale;
}

std::optional<Peaks> SoundData::exactPeaks(Frame from, Frame to) const
{
    // A summary point holds the peak rounded up to 16 bits, which is a shorter sample's own magnitude.
    if (quality_.bytes > 2)
        return std::nullopt;
    // A slice measures the ends that it cuts through afresh.
    const FragmentTree part = sliceTree(root_, from, to);
    if (!part) {
        Peaks silent(quality_.channels);
        std::ranges::fill(silent, 0);
        return silent;
    }
    return part->exactPeaks ? std::optional(part->peaks) : std::nullopt;
}

SoundData SoundData::slice(Frame from, Frame to) const
{
    SoundData part(quality_);
    part.setRoot(sliceTree(root_, from, to));
    return part;
}

SoundData SoundData::converted(const ZVSoundQuality& quality, ZVProcessing& task) const
{
    return quality == quality_ ? *this : fromSource(ZVSoundReader::readSound(*this), quality, task);
}

void SoundData::setLength(Frame length)
{
    if (length <= length_)
        setRoot(sliceTree(root_, 0, length));
    else
        setRoot(joinTrees(root_, silentTree(length - length_, quality_)));
}

void SoundData::append(std::span<const std::byte> frames)
{
    FragmentTree tree = root_;
    while (std::ssize(frames) >= quality_.bytesPerFrame()) {
        const Frame before = lengthOf(tree);
        tree = appendSome(tree, frames, quality_);
        frames = frames.subspan(std::size_t((tree->length - before) * quality_.bytesPerFrame()));
    }
    setRoot(std::move(tree));
}

void SoundData::append(AudioBlock block)
{
    FragmentTree tree = root_;
    while (block.frames() > 0) {
        const Frame before = lengthOf(tree);
        tree = appendSome(tree, block, quality_);
        block = block.from(tree->length - before);
    }
    setRoot(std::move(tree));
}

void SoundData::append(const SoundData& other)
{
    replace(length_, length_, other);
}

void SoundData::replace(Frame from, Frame to, const SoundData& other)
{
    if (!other.isEmpty()
        && (other.quality_.bytes != quality_.bytes || other.quality_.channels != quality_.channels))
        throw std::invalid_argument("Sounds of different qualities cannot be joined.");
    setRoot(joinTrees(joinTrees(sliceTree(root_, 0, from), other.root_), sliceTree(root_, to, length_)));
}
