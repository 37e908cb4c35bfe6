#pragma once

#include "app/formats/chunks/SaveSettings.h"
#include "framework/core/CFile.h"
#include "framework/formats/ZVSoundFormatWriter.h"
#include "framework/model/ReadableTrack.h"
#include "platform/codecs/Codecs.h"

#include <exception>
#include <semaphore>

#include "platform/codecs/PacketEncoder.h"

/// The base of the chunked writers, WAVE's and AIFF's: a buffer between the caller and a writing thread.
/// These writers lay out their files with chunks of their own. Each block is handed to a thread of its
/// own that encodes it, if the file's codec asks for that, and appends it to the file, while the caller
/// already makes the next block. At most one block is in hand at a time, so the ring is one block deep.
///
/// A subclass opens the file in `startWriteFile`, writes its header in `startWriteData` and calls
/// `startConversion` there, and begins `endWriteData` with `finishConversion`.
class ZVRingBufferWriter : public ZVSoundFormatWriter {
public:
    using ZVSoundFormatWriter::ZVSoundFormatWriter;
    ~ZVRingBufferWriter() override;

protected:
    /// The blocks come in `blocks` and are appended to the file's end: as they are for linear PCM, or else
    /// as the codec's packets, made from 16-bit blocks. Throws "no converter" if the codec cannot do that.
    void startConversion(CodecID codec, const DKStreamDescription& blocks);
    /// Waits for the last block and encodes what the codec still holds. Throws the first failure.
    void finishConversion();
    /// Takes the settings of this save, with the keys of `saveSettings`. Both `sourceForTracks` and
    /// `startWriteFile` call it, since a source may also be written as it is, without the first.
    void useSettings(const QVariantMap& settings);

    /// Packets written so far: for linear PCM, a-law and µ-law these are frames. After `finishConversion`.
    qint64 totalPackets() const { return packets_; }

    void endWrite() noexcept override;

    /// The channels of all tracks side by side, in this order, from document frame 0 to the end of the
    /// last; a lone track as it is, at its full volume.
    static SourcePtr channelsOfTracks(const ReadableTracks& tracks);

    saveSettings::Effective settings_;
    /// Opened by the subclass, and deleted with the writer.
    std::unique_ptr<CFile> file_;
    /// A block that would begin at or beyond this offset fails with "File too large".
    std::optional<qint64> sizeLimit_;

private:
    void writeBlock(std::span<const std::byte> frames) final;
    void convert() noexcept;
    void append(std::span<const std::byte> bytes);
    void waitForLastBlock();

    DKStreamDescription blocks_;
    std::unique_ptr<PacketEncoder> encoder_;
    qint64 bytesPerPacket_ = 0;
    std::vector<std::byte> pending_;
    qint64 packets_ = 0;
    /// Where the bytes not yet sent towards the disk begin.
    qint64 writtenBackTo_ = 0;
    /// Taken while a block is in hand.
    std::binary_semaphore idle_{1};
    std::exception_ptr failure_;
};
