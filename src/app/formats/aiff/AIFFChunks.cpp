#include "app/formats/aiff/AIFFChunks.h"

namespace aiff {

void prepareStream(CStream& stream)
{
    stream.SetChunkType(CStream::ChunkType::bigEndian32);
    stream.SetNumberType(CStream::NumberType::bigEndian);
    stream.SetStringType(CStream::StringType::pascal);
}

std::vector<TrackLayout> prepareTracks(int channels)
{
    if (channels == 1)
        return {{1, 2, 0, 0}};
    const int stereo = channels == 6 ? 2 : channels / 2;
    const int mono = channels == 6 ? 2 : channels - 2 * stereo;
    std::vector<TrackLayout> layouts;
    layouts.reserve(std::size_t(stereo + mono));
    for (int pair = 0; pair < stereo; ++pair)
        layouts.push_back({2, pair == 0 ? 0 : 1, 2 * pair, 2 * pair + 1});
    for (int index = 0; index < mono; ++index)
        layouts.push_back({1, 6 + index, 2 * stereo + index, 2 * stereo + index});
    return layouts;
}

} // namespace aiff
