#include "app/formats/media/MediaSource.h"

#include "app/formats/sources/TrackLayout.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/pipeline/ZVMixerSource.h"

#include <cerrno>

namespace {

/// The decoded samples as a source for `readIntoTracks`.
class DecodedSource final : public ZVAudioSource {
public:
    /// What the streams of a mix know of each other.
    struct Together {
        /// The streams that give their samples now, past their silence and before their end.
        int sounding = 0;
        /// Where the last of those that have ended ended.
        double furthestSeconds = 0;
    };

    /// Silence of `leadFrames` comes first, but no further than another stream of `together` really
    /// sounds: a file's word on when a stream begins cannot make a mix longer than its streams hold.
    explicit DecodedSource(MediaReader& reader, Frame leadFrames = 0, std::shared_ptr<Together> together = {})
        : reader_(reader)
        , lead_(leadFrames)
        , silence_(leadFrames)
        , together_(std::move(together))
    {
        if (together_ && silence_ == 0)
            beginSounding();
    }

    DKStreamDescription format() const override
    {
        const auto& description = reader_.description();
        return {description.sampleRate, description.channels, SampleType::Float32};
    }

    Frame retrieveData(AudioBlock block) override
    {
        if (silence_ > 0 && together_ && together_->sounding == 0)
            silence_ = std::clamp(Frame(std::llround(together_->furthestSeconds * rate())) - position_,
                                  Frame(0), silence_);
        Frame filled = std::min(silence_, block.frames());
        block.first(filled).clear();
        silence_ -= filled;
        if (silence_ == 0 && together_ && !sounding_ && !finished_)
            beginSounding();
        while (filled < block.frames()) {
            if (pending_.frames() == 0) {
                pending_ = reader_.read();
                if (pending_.frames() == 0) {
                    finish(position_ + filled);
                    break;
                }
            }
            const Frame frames = std::min(pending_.frames(), block.frames() - filled);
            block.slice(filled, frames).copyFrom(pending_.first(frames));
            pending_ = pending_.from(frames);
            filled += frames;
        }
        position_ += filled;
        return filled;
    }

    Frame approximateFrames() const override
    {
        const Frame frames = reader_.description().frames;
        return frames >= 0 && lead_ <= std::numeric_limits<Frame>::max() - frames ? lead_ + frames
                                                                                  : unknownLength;
    }
    double approximatePos() const override { return reader_.progress(); }

private:
    double rate() const { return reader_.description().sampleRate; }

    void beginSounding()
    {
        sounding_ = true;
        ++together_->sounding;
    }

    void finish(Frame end)
    {
        if (together_ && !finished_) {
            if (sounding_)
                --together_->sounding;
            together_->furthestSeconds = std::max(together_->furthestSeconds, double(end) / rate());
        }
        finished_ = true;
    }

    MediaReader& reader_;
    const Frame lead_;
    Frame silence_;
    const std::shared_ptr<Together> together_;
    Frame position_ = 0;
    bool sounding_ = false;
    bool finished_ = false;
    AudioBlock pending_;
};

Tracks readAll(ZVAudioSource& source, ZVProcessing& task)
{
    const std::vector<TrackLayout> layouts{source.format().channelsPerFrame == 1 ? TrackLayout{1, 2, 0, 0}
                                                                                 : TrackLayout{2, 0, 0, 1}};
    try {
        return readIntoTracks(source, layouts, 4, task);
    } catch (const CodecError&) {
        throw ZVError(localized("decoding failed"));
    }
}

} // namespace

namespace mediaSource {

Tracks readTracks(MediaReader& reader, ZVProcessing& task)
{
    DecodedSource source(reader);
    return readAll(source, task);
}

SoundFile readSound(MediaReader& reader, ZVProcessing& task, Metadata metadata, int fileChannels)
{
    SoundFile read{readTracks(reader, task), std::move(metadata), fileChannels};
    read.statedFrames = statedBeyondPadding(reader.description().frames, read.tracks);
    return read;
}

Frame statedBeyondPadding(Frame stated, const Tracks& tracks)
{
    // A codec's priming and the padding of its last packet may stand between the two in a whole file.
    constexpr Frame margin = 2 * 2048;
    return statedBeyond(stated - margin, tracks) >= 0 ? stated : -1;
}

Mix::Mix(const std::string& path)
{
    readers_.push_back(std::make_unique<MediaReader>(path, 0));
    // Each stream opens the file anew, so that a small file of many streams would cost memory by the
    // square of their count.
    if (readers_.front()->description().audioStreams > mostStreams)
        throw CodecError(-EINVAL);
    for (int stream = 1; stream < readers_.front()->description().audioStreams; ++stream)
        readers_.push_back(std::make_unique<MediaReader>(path, stream));
    for (const auto& reader : readers_) {
        rate_ = std::max(rate_, reader->description().sampleRate);
        channels_ = std::max(channels_, reader->description().channels);
    }
}

double Mix::firstSeconds() const
{
    double first = INFINITY;
    for (const auto& reader : readers_)
        first = std::min(first, reader->description().startSeconds);
    return first;
}

Frame Mix::statedFrames() const
{
    const double first = firstSeconds();
    Frame longest = -1;
    for (const auto& reader : readers_) {
        const MediaDescription& stream = reader->description();
        if (stream.frames < 0)
            return -1;
        const double seconds = stream.startSeconds - first + double(stream.frames) / stream.sampleRate;
        longest = std::max(longest, Frame(std::llround(std::min(seconds * rate_, 0x1p62))));
    }
    return longest;
}

Tracks Mix::readTracks(ZVProcessing& task)
{
    // Each stream keeps its place in time beside the one that begins first.
    const double first = firstSeconds();
    const auto together = std::make_shared<DecodedSource::Together>();
    std::vector<SourcePtr> sources;
    for (const auto& reader : readers_) {
        const MediaDescription& stream = reader->description();
        const double leadFrames = std::max(stream.startSeconds - first, 0.0) * stream.sampleRate;
        sources.push_back(std::make_shared<DecodedSource>(
            *reader, Frame(std::min(std::round(leadFrames), 0x1p62)), together));
    }
    ZVMixerSource mixer({rate_, channels_, SampleType::Float32}, std::move(sources));
    return readAll(mixer, task);
}

void describe(const MediaDescription& description, const QString& codecKey, const QString& bitrateKey,
              Metadata& metadata)
{
    constexpr CodecID alac = codec::named("alac");
    const bool exact = description.codec == alac || description.codec == codec::linearPCM;
    if (!codecKey.isEmpty())
        metadata.insert(codecKey, description.codec);
    metadata.insert(meta::codec, description.codec ? ZVSoundFormat::stringForFormat(description.codec)
                                                   : QString::fromStdString(description.codecName));
    if (exact)
        metadata.insert(meta::bitdepth, std::clamp(description.bitsPerSample, 16, 32));
    if (description.bitRate > 1) {
        if (!bitrateKey.isEmpty())
            metadata.insert(bitrateKey, qint64(description.bitRate));
        if (!exact)
            metadata.insert(meta::bitrate, QString::number(description.bitRate / 1000));
    }
}

AudioBlock planarBlock(std::span<const std::byte> interleaved, int channels, AudioBuffer& buffer)
{
    const auto* samples = reinterpret_cast<const float*>(interleaved.data());
    const Frame frames = Frame(interleaved.size() / sizeof(float)) / channels;
    const AudioBlock block = buffer.reshape(channels, frames);
    for (int channel = 0; channel < channels; ++channel) {
        const auto out = block.channel(channel);
        for (Frame index = 0; index < frames; ++index)
            out[index] = samples[index * channels + channel];
    }
    return block;
}

} // namespace mediaSource
