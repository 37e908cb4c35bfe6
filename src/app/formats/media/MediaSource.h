#pragma once

#include "framework/core/Metadata.h"
#include "framework/formats/ZVSoundFormatReader.h"
#include "framework/model/ZVTrack.h"
#include "platform/codecs/MediaFile.h"

/// Between the media codecs and the formats that use them.
namespace mediaSource {

/// Decodes to the end into one track; a decoding failure throws `ZVError`, and so does a cancel.
Tracks readTracks(MediaReader& reader, ZVProcessing& task);
/// As `readTracks`, with the length that the container states where the file ends before it.
SoundFile readSound(MediaReader& reader, ZVProcessing& task, Metadata metadata, int fileChannels = 0);
/// The length that a container states, where the tracks fall short of it by more than a codec's priming
/// and padding; else -1.
Frame statedBeyondPadding(Frame stated, const Tracks& tracks);

/// Every audio stream of a file, heard together: each at the highest rate among them (8000 Hz at the
/// least) and in the most channels among them (2 at the most), summed, as long as the longest. One
/// thread at a time.
class Mix {
public:
    /// More audio streams than a movie of many languages holds.
    static constexpr int mostStreams = 64;

    /// Throws `CodecError` if any stream cannot be decoded, or if there are more than `mostStreams`.
    explicit Mix(const std::string& path);

    double sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    /// The file's last audio stream.
    const MediaDescription& last() const { return readers_.back()->description(); }
    std::vector<MediaChapter> chapters() const { return readers_.front()->chaptersAt(rate_); }

    /// As `readTracks` of one stream.
    Tracks readTracks(ZVProcessing& task);
    /// The length of the mix by what the container states of each stream; -1 if it leaves one out.
    Frame statedFrames() const;

private:
    double firstSeconds() const;

    std::vector<std::unique_ptr<MediaReader>> readers_;
    double rate_ = 8000;
    int channels_ = 1;
};

/// The codec, depth and bit rate of what was read, under the format's keys of the save settings (none
/// where a key is empty).
void describe(const MediaDescription& description, const QString& codecKey, const QString& bitrateKey,
              Metadata& metadata);

/// Interleaved floats as the encoders take them; valid until the next call.
AudioBlock planarBlock(std::span<const std::byte> interleaved, int channels, AudioBuffer& buffer);

} // namespace mediaSource
