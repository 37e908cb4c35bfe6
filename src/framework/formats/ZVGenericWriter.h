#pragma once

#include "framework/formats/ZVGenericFormat.h"

#include <optional>

/// Writes a file through a plug's encoder.
class ZVGenericWriter final : public ZVSoundFormatWriter {
public:
    explicit ZVGenericWriter(const ZVGenericFormat& format)
        : ZVSoundFormatWriter(format)
        , genericFormat_(format)
    {
    }

private:
    void startWriteFile(const QString& path, const Metadata& metadata) override;
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override;
    void startWriteData(Frame approximateFrames, const DKStreamDescription& blocks) override;
    void writeBlock(std::span<const std::byte> frames) override;
    void endWriteData() override;
    void endWrite() noexcept override;

    const ZVGenericFormat& genericFormat_;
    std::optional<CFile> file_;
    std::unique_ptr<CSoundEncoder> encoder_;
};
