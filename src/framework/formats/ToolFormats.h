#pragma once

#include "framework/formats/ZVSoundFormatWriter.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "platform/system/ChildProcess.h"

/// Cancels a tool's blocking calls with the task.
std::function<void()> cancellingWith(const ZVProcessing& task);

/// The interleaved 32-bit floats that a decoding tool writes to its standard output. Pieces of any size
/// are joined into whole frames; a partial frame at the very end is dropped.
class ToolOutputSource final : public ZVAudioSource {
public:
    /// `firstBytes` were read before the layout was known.
    ToolOutputSource(ChildProcess& tool, int channels, double rate, QByteArray firstBytes = {});

    DKStreamDescription format() const override { return layout_; }
    Frame retrieveData(AudioBlock block) override;
    double approximatePos() const override { return progress_ ? progress_() : 0; }
    void setProgress(std::function<double()> progress) { progress_ = std::move(progress); }

    std::int64_t bytesRead() const { return bytesRead_; }

private:
    ChildProcess& tool_;
    DKStreamDescription layout_;
    QByteArray pending_;
    qsizetype used_ = 0;
    std::int64_t bytesRead_ = 0;
    bool ended_ = false;
    std::function<double()> progress_;
};

/// Saves through an encoding tool that writes the file itself and reads 16-bit samples from its
/// standard input. Standard error is drained while it runs; text there is no failure, an exit status
/// other than 0 is.
class ToolEncoderWriter : public ZVSoundFormatWriter {
public:
    struct Messages {
        /// Each with one placeholder: the tool's own words, and its exit status.
        const char* toolError;
        const char* exitStatus;
    };

    ToolEncoderWriter(const ZVSoundFormat& format, Messages messages);

protected:
    const Metadata& metadata() const { return metadata_; }
    const QString& path() const { return path_; }

    /// The tool's options; throws if it cannot be found.
    virtual ChildProcess::Options encoder(const DKStreamDescription& blocks) = 0;
    /// After the tool has succeeded.
    virtual void finishFile() {}

private:
    void startWriteFile(const QString& path, const Metadata& metadata) override;
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override;
    ZVProcessing& prepareTaskForWriting(ZVProcessing& task) override;
    void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) override;
    void writeBlock(std::span<const std::byte> frames) override;
    void endWriteData() override;
    void endWrite() noexcept override;

    /// With the tool's own words where it left some.
    [[noreturn]] void failWithStatus(int status);

    Messages messages_;
    QString path_;
    Metadata metadata_;
    const ZVProcessing* task_ = &ZVProcessing::none();
    std::unique_ptr<ChildProcess> tool_;
};
