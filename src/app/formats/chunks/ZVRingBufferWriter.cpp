#include "app/formats/chunks/ZVRingBufferWriter.h"

#include "framework/core/Strings.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/pipeline/ZVSourceCombiner.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "platform/codecs/PacketEncoder.h"
#include "platform/dsp/SampleCoding.h"
#include "platform/system/Threads.h"

#include <cerrno>

ZVRingBufferWriter::~ZVRingBufferWriter()
{
    waitForLastBlock();
}

void ZVRingBufferWriter::useSettings(const QVariantMap& settings)
{
    settings_ = saveSettings::Effective::from(settings);
    setDitheringLevel(settings_.ditheringLevel());
}

void ZVRingBufferWriter::startConversion(CodecID codec, const DKStreamDescription& blocks)
{
    blocks_ = blocks;
    packets_ = 0;
    writtenBackTo_ = file_->GetMarker();
    failure_ = nullptr;
    if (codec == 0 || codec == codec::linearPCM) {
        bytesPerPacket_ = blocks.bytesPerFrame();
        return;
    }
    const auto info = codecInfo(codec);
    if (!info || info->packetBytesPerChannel == 0 || blocks.sampleType != SampleType::Int16
        || (info->maximalChannels > 0 && blocks.channelsPerFrame > info->maximalChannels))
        throw ZVError(localized("no converter"));
    bytesPerPacket_ = qint64(info->packetBytesPerChannel) * blocks.channelsPerFrame;
    try {
        encoder_ =
            std::make_unique<PacketEncoder>(CodedFormat{codec, blocks.sampleRate, blocks.channelsPerFrame},
                                            [this](std::span<const std::byte> packets) { append(packets); });
    } catch (const CodecError&) {
        throw ZVError(localized("no converter"));
    }
}

void ZVRingBufferWriter::writeBlock(std::span<const std::byte> frames)
{
    idle_.acquire();
    if (failure_) {
        idle_.release();
        std::rethrow_exception(failure_);
    }
    if (sizeLimit_ && file_->GetMarker() >= *sizeLimit_) {
        idle_.release();
        throw ZVError::errorWithCode(EFBIG);
    }
    pending_.assign(frames.begin(), frames.end());
    async([this] { convert(); });
}

void ZVRingBufferWriter::convert() noexcept
{
    try {
        if (encoder_) {
            AudioBuffer samples(blocks_.channelsPerFrame, std::ssize(pending_) / blocks_.bytesPerFrame());
            decodeSamples(pending_, blocks_, samples.block());
            encoder_->encode(samples.block());
        } else {
            append(pending_);
        }
    } catch (const CodecError& error) {
        failure_ = std::make_exception_ptr(ZVError(localized("conversion error", error.status())));
    } catch (...) {
        failure_ = std::current_exception();
    }
    idle_.release();
}

void ZVRingBufferWriter::append(std::span<const std::byte> bytes)
{
    file_->WriteData(bytes.data(), std::ssize(bytes));
    packets_ += std::ssize(bytes) / bytesPerPacket_;
    // Every save ends with a sync; sending what is written on its way as it comes keeps the disk busy
    // while the rest is made, rather than all of it waiting for that sync.
    constexpr qint64 writeBackStep = 8 << 20;
    const qint64 end = file_->GetMarker();
    if (end - writtenBackTo_ >= writeBackStep) {
        file_->StartWriteBack(writtenBackTo_, end - writtenBackTo_);
        writtenBackTo_ = end;
    }
}

void ZVRingBufferWriter::finishConversion()
{
    waitForLastBlock();
    if (failure_)
        std::rethrow_exception(failure_);
    if (encoder_) {
        try {
            encoder_->finish();
        } catch (const CodecError& error) {
            throw ZVError(localized("conversion error", error.status()));
        }
        encoder_.reset();
    }
}

void ZVRingBufferWriter::waitForLastBlock()
{
    idle_.acquire();
    idle_.release();
}

void ZVRingBufferWriter::endWrite() noexcept
{
    waitForLastBlock();
    encoder_.reset();
    file_.reset();
}

SourcePtr ZVRingBufferWriter::channelsOfTracks(const ReadableTracks& tracks)
{
    Frame end = 0;
    for (const auto& track : tracks)
        end = std::max(end, track->endPos());
    // Each channel as it is heard, effects and all, as in a mix.
    const auto heard = [end](const ReadableTrack& track) {
        auto reader = ZVTrackVolumeReader::readTrack(track, 0, end);
        reader->setApplyEffects(true);
        return reader;
    };
    if (tracks.size() == 1) {
        const auto reader = heard(*tracks.front());
        reader->setVolume(1.0f);
        return reader;
    }
    std::vector<SourcePtr> sources;
    for (const auto& track : tracks)
        sources.push_back(heard(*track));
    SourcePtr combined = ZVSourceCombiner::combine(std::move(sources));
    const DKStreamDescription target =
        tracks.back()->sound().quality().withChannels(combined->format().channelsPerFrame).format();
    if (combined->format() != target)
        combined = ZVAudioConverter::convert(std::move(combined), target);
    return combined;
}
