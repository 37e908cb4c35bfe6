#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVTrack.h"
#include "platform/codecs/MediaFile.h"

/// Between the media codecs and the formats that use them.
namespace mediaSource {

/// Decodes to the end into one track; a decoding failure throws `ZVError`, and so does a cancel.
Tracks readTracks(MediaReader& reader, ZVProcessing& task);

/// The codec, depth and bit rate of what was read, under the format's keys of the save settings (none
/// where a key is empty).
void describe(const MediaDescription& description, const QString& codecKey, const QString& bitrateKey,
              Metadata& metadata);

/// Interleaved floats as the encoders take them; valid until the next call.
AudioBlock planarBlock(std::span<const std::byte> interleaved, int channels, AudioBuffer& buffer);

} // namespace mediaSource
