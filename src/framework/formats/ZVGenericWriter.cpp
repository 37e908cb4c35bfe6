#include "framework/formats/ZVGenericWriter.h"

void ZVGenericWriter::startWriteFile(const QString& path, const Metadata& metadata)
{
    file_.emplace(path, CFile::Mode::create);
    encoder_ = genericFormat_.plug().CreateSoundEncoder(*file_, genericFormat_.descriptor(), metadata);
}

DKStreamDescription ZVGenericWriter::blockFormat(const DKStreamDescription& sound)
{
    const auto blocks = encoder_->blockFormat(sound);
    setDitheringLevel(encoder_->ditheringLevel());
    return blocks;
}

void ZVGenericWriter::startWriteData(Frame approximateFrames, const DKStreamDescription& blocks)
{
    encoder_->StartSaveTrack(blocks, approximateFrames);
}

void ZVGenericWriter::writeBlock(std::span<const std::byte> frames)
{
    encoder_->SaveBlock(frames);
}

void ZVGenericWriter::endWriteData()
{
    encoder_->FinishSaveTrack();
    encoder_.reset();
    file_->CloseFile();
}

void ZVGenericWriter::endWrite() noexcept
{
    encoder_.reset();
    file_.reset();
}
