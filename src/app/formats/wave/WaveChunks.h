#pragma once

#include "app/formats/sources/TrackLayout.h"
#include "framework/core/CStream.h"
#include "framework/core/Metadata.h"
#include "framework/core/MetadataKeys.h"

#include <array>
#include <cstdint>

/// What the WAVE reader and writer agree on.
namespace wave {

/// Format tags of "fmt ".
namespace tag {
inline constexpr int pcm = 1;
inline constexpr int adpcm = 2;
inline constexpr int ieeeFloat = 3;
inline constexpr int aLaw = 6;
inline constexpr int muLaw = 7;
inline constexpr int imaAdpcm = 0x11;
inline constexpr int extensible = 0xFFFE;
} // namespace tag

/// What follows the format tag in the sub-format of the extensible "fmt ".
inline constexpr std::array<std::uint8_t, 14> subFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

/// A file of this length or more is finished as RF64.
inline constexpr std::int64_t rf64Threshold = std::int64_t(1) << 32;

struct InfoItem {
    ChunkID id;
    const char* key;
    /// Also read, never written; what `id` says wins over it.
    ChunkID alias = {};
};

/// In the order in which they are written.
inline constexpr std::array<InfoItem, 13> infoItems{{
    {"INAM", meta::title},
    {"ISBJ", meta::description},
    {"IART", meta::artist},
    {"ICMT", meta::comment},
    {"ICOP", meta::copyright},
    {"ICRD", meta::year},
    // ffmpeg's names for the track and the album
    {"ITRK", meta::track, "IPRT"},
    {"GENR", meta::genre, "IGNR"},
    {"IALB", meta::album, "IPRD"},
    {"ILYR", meta::lyrics},
    {"AART", meta::albumArtist},
    {"IURL", meta::podcastURL, "PODC"},
    {"ISRC", meta::isrc},
}};

/// What the chunks that we keep unread speak of: the samples' format tag, channels, rate and bits.
QString layoutKey(int tag, int channels, double rate, int bits);

/// "cue " and "LIST" "adtl" for the markers, if there are any; positions are scaled by `factor`.
void writeCuePoints(CStream& stream, const Markers& markers, double factor);
/// "LIST" "INFO" with the texts of the metadata, even when it has none.
void writeInfo(CStream& stream, const Metadata& metadata);

/// The tracks of a file's channels by its speaker mask (0 without one). Mask bits beyond the channels
/// are ignored, so the layout addresses only channels that exist.
std::vector<TrackLayout> prepareTracks(std::uint32_t channelMap, int channels);

} // namespace wave
