#include "app/formats/wave/WaveChunks.h"

#include "framework/core/CMark.h"

#include <bit>
#include <cmath>

namespace wave {

namespace {

constexpr int speakerBits = 18;

struct Pair {
    int left;
    int right;
    int type;
};

constexpr Pair pairs[] = {{0, 1, 0}, {4, 5, 1}, {6, 7, 0}, {9, 10, 1}, {12, 14, 0}, {15, 17, 1}};
constexpr std::pair<int, int> singles[] = {{2, 2}, {3, 6}, {8, 5}, {11, 6}, {13, 2}, {16, 5}};

/// Keeps the lowest speaker bits, as many as there are channels.
std::uint32_t usableBits(std::uint32_t mask, int channels)
{
    mask &= (1u << speakerBits) - 1;
    while (std::popcount(mask) > channels)
        mask &= ~std::bit_floor(mask);
    return mask;
}

std::vector<TrackLayout> withoutMask(int channels)
{
    if (channels <= 2)
        return {{channels, channels == 1 ? 2 : 0, 0, 1}};
    std::vector<TrackLayout> layouts;
    layouts.reserve(std::size_t(channels));
    // Three channels are left, right and centre; four are the front and the back pairs.
    constexpr int firstTypes[] = {0, 1, 3, 4};
    for (int channel = 0; channel < channels; ++channel) {
        const int type = channels == 3 && channel == 2 ? 2 : channel < 4 ? firstTypes[channel] : 6;
        layouts.push_back({1, type, channel, channel});
    }
    return layouts;
}

} // namespace

std::vector<TrackLayout> prepareTracks(std::uint32_t channelMap, int channels)
{
    const std::uint32_t mask = usableBits(channelMap, channels);
    if (std::popcount(mask) < channels)
        return withoutMask(channels);

    const auto isSet = [&](int bit) { return (mask >> bit & 1) != 0; };
    // A set bit's rank among the set bits is its channel's place in the file.
    const auto channelOf = [&](int bit) { return std::popcount(mask & ((1u << bit) - 1)); };

    std::vector<TrackLayout> layouts;
    for (const auto& pair : pairs) {
        if (isSet(pair.left) && isSet(pair.right)) {
            layouts.push_back({2, pair.type, channelOf(pair.left), channelOf(pair.right)});
        } else if (isSet(pair.left) || isSet(pair.right)) {
            const bool left = isSet(pair.left);
            const int type = pair.type == 0 ? (left ? 0 : 1) : (left ? 3 : 4);
            const int channel = channelOf(left ? pair.left : pair.right);
            layouts.push_back({1, type, channel, channel});
        }
    }
    for (const auto& [bit, type] : singles)
        if (isSet(bit))
            layouts.push_back({1, type, channelOf(bit), channelOf(bit)});
    return layouts;
}

QString layoutKey(int tag, int channels, double rate, int bits)
{
    return QString("%1 %2 %3 %4").arg(tag).arg(channels).arg(std::lround(rate)).arg(bits);
}

void writeCuePoints(CStream& stream, const Markers& markers, double factor)
{
    if (markers.empty())
        return;
    stream.StartWriteChunk("cue ");
    stream << quint32(markers.size());
    for (quint32 id = 0; id < markers.size(); ++id) {
        const auto position = quint32(Frame(factor * double(markers[id].position)));
        stream << id << position << ChunkID("data") << quint32(0) << quint32(0) << position;
    }
    stream.FinishWriteChunk();

    stream.StartWriteChunk("LIST");
    stream << ChunkID("adtl");
    stream.SetStringType(CStream::StringType::terminatedEven);
    for (quint32 id = 0; id < markers.size(); ++id) {
        stream.StartWriteChunk("labl");
        stream << id << markers[id].name;
        stream.FinishWriteChunk();
        stream.StartWriteChunk("mcol");
        stream << id << CMark::Item2Color(markers[id].colorIndex + 1);
        stream.FinishWriteChunk();
    }
    stream.FinishWriteChunk();
}

void writeInfo(CStream& stream, const Metadata& metadata)
{
    stream.StartWriteChunk("LIST");
    stream << ChunkID("INFO");
    for (const auto& item : infoItems) {
        const QString text = metadata.value(item.key).toString();
        if (text.isEmpty())
            continue;
        // In UTF-8, as other programs read and write these texts, and as the reader takes them.
        QByteArray bytes = text.toUtf8();
        bytes.append(bytes.size() % 2 ? 1 : 2, '\0');
        stream.StartWriteChunk(item.id);
        stream.WriteData(bytes);
        stream.FinishWriteChunk();
    }
    stream.FinishWriteChunk();
}

} // namespace wave
