#include "framework/formats/ToolFormats.h"

#include "framework/core/Strings.h"
#include "platform/dsp/SampleCoding.h"

namespace {

constexpr qint64 pieceBytes = 61'440;

} // namespace

std::function<void()> cancellingWith(const ZVProcessing& task)
{
    return [&task] { task.throwIfCancelled(); };
}

ToolOutputSource::ToolOutputSource(ChildProcess& tool, int channels, double rate, QByteArray firstBytes)
    : tool_(tool)
    , layout_{rate, channels, SampleType::Float32}
    , pending_(std::move(firstBytes))
    , bytesRead_(pending_.size())
{
}

Frame ToolOutputSource::retrieveData(AudioBlock block)
{
    const int frameBytes = layout_.bytesPerFrame();
    while (!ended_ && pending_.size() - used_ < frameBytes) {
        pending_.remove(0, used_);
        used_ = 0;
        const qsizetype kept = pending_.size();
        pending_.resize(kept + pieceBytes);
        const qint64 count = tool_.read(pending_.data() + kept, pieceBytes);
        pending_.resize(kept + count);
        bytesRead_ += count;
        ended_ = count == 0;
    }

    const Frame frames = std::min<Frame>(block.frames(), (pending_.size() - used_) / frameBytes);
    decodeSamples(std::as_bytes(std::span(pending_.constData() + used_, frames * frameBytes)), layout_,
                  block.first(frames));
    used_ += frames * frameBytes;
    return frames;
}

ToolEncoderWriter::ToolEncoderWriter(const ZVSoundFormat& format, Messages messages)
    : ZVSoundFormatWriter(format)
    , messages_(messages)
{
}

void ToolEncoderWriter::startWriteFile(const QString& path, const Metadata& metadata)
{
    path_ = path;
    metadata_ = metadata;
}

DKStreamDescription ToolEncoderWriter::blockFormat(const DKStreamDescription& sound)
{
    return {sound.sampleRate, sound.channelsPerFrame, SampleType::Int16, false};
}

ZVProcessing& ToolEncoderWriter::prepareTaskForWriting(ZVProcessing& task)
{
    task_ = &task;
    return task;
}

void ToolEncoderWriter::startWriteData(Frame, const DKStreamDescription& blocks)
{
    auto options = encoder(blocks);
    options.pipeInput = true;
    options.whileWaiting = cancellingWith(*task_);
    try {
        tool_ = std::make_unique<ChildProcess>(std::move(options));
    } catch (const std::system_error& failure) {
        throw ZVError(localized("Caught exception %@", QString::fromLocal8Bit(failure.what())));
    }
}

void ToolEncoderWriter::writeBlock(std::span<const std::byte> frames)
{
    if (!tool_->write(frames.data(), qint64(frames.size())))
        failWithStatus(tool_->wait());
}

void ToolEncoderWriter::endWriteData()
{
    tool_->closeInput();
    if (const int status = tool_->wait(); status != 0)
        failWithStatus(status);
    tool_.reset();
    finishFile();
}

void ToolEncoderWriter::endWrite() noexcept
{
    tool_.reset();
}

void ToolEncoderWriter::failWithStatus(int status)
{
    const QString text = tool_->errorText().trimmed();
    throw ZVError(text.isEmpty() ? localized(messages_.exitStatus, status)
                                 : localized(messages_.toolError, text),
                  0, "Korvane");
}
