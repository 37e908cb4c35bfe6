#include "app/formats/MediaSource.h"

#include "app/formats/TrackLayout.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/pipeline/ZVMixerSource.h"

namespace {

/// The decoded samples as a source for `readIntoTracks`.
class DecodedSource final : public ZVAudioSource {
public:
    /// How many streams of a mix still have samples to give.
    using Unfinished = std::shared_ptr<int>;

    /// Silence of `leadFrames` comes first, but only while another stream of `unfinished` still sounds: a
    /// file's word on when a stream begins cannot make a mix longer than what its streams really hold.
    explicit DecodedSource(MediaReader& reader, Frame leadFrames = 0, Unfinished unfinished = {})
        : reader_(reader)
        , lead_(leadFrames)
        , silence_(leadFrames)
        , unfinished_(std::move(unfinished))
    {
    }

    DKStreamDescription format() const override
    {
        const auto& description = reader_.description();
        return {description.sampleRate, description.channels, SampleType::Float32};
    }

    Frame retrieveData(AudioBlock block) override
    {
        if (silence_ > 0 && unfinished_ && *unfinished_ <= 1)
            silence_ = 0;
        Frame filled = std::min(silence_, block.frames());
        block.first(filled).clear();
        silence_ -= filled;
        while (filled < block.frames()) {
            if (pending_.frames() == 0) {
                pending_ = reader_.read();
                if (pending_.frames() == 0) {
                    finish();
                    break;
                }
            }
            const Frame frames = std::min(pending_.frames(), block.frames() - filled);
            block.slice(filled, frames).copyFrom(pending_.first(frames));
            pending_ = pending_.from(frames);
            filled += frames;
        }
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
    void finish()
    {
        if (unfinished_ && !finished_)
            --*unfinished_;
        finished_ = true;
    }

    MediaReader& reader_;
    const Frame lead_;
    Frame silence_;
    const Unfinished unfinished_;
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

Mix::Mix(const std::string& path)
{
    readers_.push_back(std::make_unique<MediaReader>(path, 0));
    for (int stream = 1; stream < readers_.front()->description().audioStreams; ++stream)
        readers_.push_back(std::make_unique<MediaReader>(path, stream));
    for (const auto& reader : readers_) {
        rate_ = std::max(rate_, reader->description().sampleRate);
        channels_ = std::max(channels_, reader->description().channels);
    }
}

Tracks Mix::readTracks(ZVProcessing& task)
{
    // Each stream keeps its place in time beside the one that begins first.
    double first = INFINITY;
    for (const auto& reader : readers_)
        first = std::min(first, reader->description().startSeconds);
    const auto unfinished = std::make_shared<int>(int(readers_.size()));
    std::vector<SourcePtr> sources;
    for (const auto& reader : readers_) {
        const MediaDescription& stream = reader->description();
        const double leadFrames = std::max(stream.startSeconds - first, 0.0) * stream.sampleRate;
        sources.push_back(std::make_shared<DecodedSource>(
            *reader, Frame(std::min(std::round(leadFrames), 0x1p62)), unfinished));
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
