#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/AudioBlock.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A position with a name, in frames of the sound.
struct MediaChapter {
    Frame start = 0;
    std::string title;
};

/// One audio stream of a movie or sound container, as it decodes.
struct MediaDescription {
    /// libavcodec's name of the codec, and our four characters for it (0 if it has none).
    std::string codecName;
    CodecID codec = 0;
    double sampleRate = 0;
    /// The channels that are decoded: 1 or 2, whatever the file holds.
    int channels = 0;
    /// The channels that the file holds, which a wider file mixes into `channels`.
    int fileChannels = 0;
    /// 0 where the codec has no depth of its own.
    int bitsPerSample = 0;
    /// Bits per second, 0 if unknown.
    std::int64_t bitRate = 0;
    /// The length that the container states, which is exact where it also drops the codec's priming;
    /// without that, the padding of the last packet comes on top. unknownFrames if the file does not
    /// tell, or only guesses from the bit rate.
    Frame frames = -1;
    /// When the stream begins in the file's time, beside the others.
    double startSeconds = 0;
    bool hasVideo = false;
    /// How many audio streams the file holds, this one among them.
    int audioStreams = 0;
};

/// Decodes one audio stream of a file that libavformat can open. One thread at a time; failures throw
/// `CodecError`, a decoding failure included, so that a shortened sound is never taken for whole.
class MediaReader {
public:
    /// The stream that the library deems the main one.
    static constexpr int mainAudioStream = -1;

    /// `audioStream` counts the file's audio streams from 0.
    explicit MediaReader(const std::string& path, int audioStream = mainAudioStream);
    ~MediaReader();

    const MediaDescription& description() const { return description_; }
    /// The file's chapters, placed in frames of `rate`.
    std::vector<MediaChapter> chaptersAt(double rate) const;

    /// The next samples, with the description's channels, valid until the next call; empty at the end.
    AudioBlock read();
    /// How far the reading is, from 0 to 1.
    double progress() const;
    /// For containers whose own tables say more than the library reads: drops the codec's priming and
    /// ends at the length. Before the first `read`.
    void trim(Frame priming, Frame length);

private:
    struct State;
    const std::unique_ptr<State> state_;
    MediaDescription description_;
};

/// One packet of an encoder, valid only during the call of the sink.
struct EncodedPacket {
    std::span<const std::byte> bytes;
    /// In frames; the first packets come before 0 when the codec primes.
    std::int64_t pts = 0;
    Frame duration = 0;
};

/// How a sound is to be encoded.
struct EncoderSettings {
    CodecID codec = 0;
    double sampleRate = 44100;
    int channels = 2;
    /// For linear PCM and lossless codecs.
    int bitsPerSample = 16;
    /// For codecs that take one.
    std::int64_t bitRate = 128000;
    /// For linear PCM.
    bool bigEndian = false;
};

/// Turns samples into the packets of a codec, the last cut to the true end. One thread at a time;
/// failures throw `CodecError`.
class MediaEncoder {
public:
    using Sink = std::function<void(const EncodedPacket&)>;

    MediaEncoder(const EncoderSettings& settings, bool globalHeader, Sink sink);
    ~MediaEncoder();

    /// The codec's setup, as a container stores it beside the packets (empty for none).
    std::vector<std::byte> extradata() const;
    /// The frames that the codec puts before the sound, and its frames per packet (0 if they vary).
    Frame primingFrames() const;
    Frame framesPerPacket() const;

    void write(AudioBlock samples);
    void finish();
    Frame framesWritten() const;

private:
    friend class MediaWriter;
    struct State;
    const std::unique_ptr<State> state_;
};

/// How a movie or sound container is to be written.
struct MediaLayout {
    /// libavformat's name of the muxer: "ipod", "mp4", "mov".
    std::string muxer;
    CodecID codec = 0;
    double sampleRate = 44100;
    int channels = 2;
    /// For linear PCM and lossless codecs.
    int bitsPerSample = 16;
    /// For codecs that take one.
    std::int64_t bitRate = 128000;
    /// Written as a chapter text track, in a time scale of the sample rate.
    std::vector<MediaChapter> chapters;
    /// For linear PCM.
    bool bigEndian = false;
    /// A file whose video streams are copied packet for packet; empty for none.
    std::string videoFrom;
    /// One JPEG picture shown for the whole sound as a video track, where no video is copied; empty for
    /// none.
    std::vector<std::byte> stillJPEG;
    int stillWidth = 0;
    int stillHeight = 0;
};

/// Encodes one audio stream into a new file, and copies the video of another beside it. The tags are
/// not written here. Failures throw `CodecError`; the file is complete only after `finish`.
class MediaWriter {
public:
    MediaWriter(const std::string& path, const MediaLayout& layout);
    ~MediaWriter();

    /// Any number of frames, with the layout's channels.
    void write(AudioBlock samples);
    void finish();

private:
    struct State;
    const std::unique_ptr<State> state_;
};

/// Copies all streams of a file into a new one of the same muxer, packet for packet, with other
/// chapters, which are in frames of `chapterRate`. Progress goes to the callback, which answers true to
/// stop; then false is answered.
bool remuxMedia(const std::string& source, const std::string& target, const std::string& muxer,
                const std::vector<MediaChapter>& chapters, int chapterRate,
                const std::function<bool(double)>& progress);

/// A picture as rows of red, green and blue bytes, top row first.
struct MediaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

/// The picture that a movie's video shows a third of the way through; empty for a file without video,
/// or with pictures of a kind that is not read here. Throws nothing.
MediaPicture stillOfMovie(const std::string& path);

/// The tags of a file as libavformat reads them.
struct MediaTags {
    /// The container's, then those of its main audio stream, by name and value, in their order.
    std::vector<std::pair<std::string, std::string>> texts;
    /// The bytes of the first picture attached to the file; empty for none.
    std::vector<std::byte> picture;
};

/// Throws nothing: a file that cannot be read has no tags.
MediaTags tagsOfMedia(const std::string& path);

/// Whether the codec of our four characters can be encoded by this system's libavcodec.
bool canEncodeMedia(CodecID codec);
