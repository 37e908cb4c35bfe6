#pragma once

#include "app/formats/sources/TrackLayout.h"
#include "framework/core/CStream.h"

/// What the AIFF reader and writer agree on.
namespace aiff {

/// The version in "FVER" of AIFC files.
inline constexpr quint32 formatVersion = 0xA2805140;
/// A writer stops here, 3 MiB short of where 32-bit lengths end.
inline constexpr qint64 maximalFileBytes = 0xFFD00000;
inline constexpr ChunkID float32{"fl32"};

/// Chunks with 32-bit lengths, numbers big-endian, strings in the Pascal form.
void prepareStream(CStream& stream);

/// Stereo tracks of channel pairs; six channels are two pairs and two mono tracks.
std::vector<TrackLayout> prepareTracks(int channels);

} // namespace aiff
