#include "framework/formats/ZVGenericReader.h"

#include "framework/core/Strings.h"
#include "platform/dsp/SampleCoding.h"

#include <cmath>

namespace {

class DecoderSource final : public ZVAudioSource {
public:
    explicit DecoderSource(CSoundDecoder& decoder)
        : decoder_(decoder)
        , layout_(decoder.StartReadTrack())
    {
        // A sound keeps its rate as a float, and the difference is no reason to resample.
        layout_.sampleRate = float(layout_.sampleRate);
        if (layout_.channelsPerFrame < 1 || !std::isfinite(layout_.sampleRate) || layout_.sampleRate <= 0)
            throw ZVError(localized("The format of the data couldn't be determined."));
    }

    DKStreamDescription format() const override { return layout_; }
    double approximatePos() const override { return undelivered_.progress; }

    Frame retrieveData(AudioBlock block) override
    {
        if (undeliveredFrames() == 0 && !ended_) {
            undelivered_ = decoder_.ReadBlock();
            ended_ = undeliveredFrames() == 0;
        }

        const Frame frames = std::min(block.frames(), undeliveredFrames());
        decodeSamples(undelivered_.frames, layout_, block.first(frames));
        undelivered_.frames = undelivered_.frames.subspan(frames * layout_.bytesPerFrame());
        return frames;
    }

private:
    Frame undeliveredFrames() const { return std::ssize(undelivered_.frames) / layout_.bytesPerFrame(); }

    CSoundDecoder& decoder_;
    DKStreamDescription layout_;
    CSoundDecoder::Block undelivered_;
    bool ended_ = false;
};

} // namespace

SoundFile ZVGenericReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    CFile file(path);
    const auto decoder = plug_.CreateSoundDecoder(file);
    const auto source = std::make_shared<DecoderSource>(*decoder);
    auto sound = SoundData::fromSource(source, ZVSoundQuality::qualityWithFormat(source->format()), task);
    SoundFile read{
        {ZVTrack::trackForSound(std::move(sound))}, decoder->FinishReadTrack(), decoder->FileChannels()};
    read.statedFrames = statedBeyond(decoder->StatedFrames(), read.tracks);
    return read;
}
