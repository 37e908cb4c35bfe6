#pragma once

#include "app/formats/sources/PacketLayout.h"
#include "framework/core/CStream.h"
#include "framework/pipeline/ZVAudioSource.h"

/// The samples in a range of a file's bytes. A last packet that is incomplete is left out.
class ZVFileReader final : public ZVAudioSource {
public:
    /// Raw data, from the offset to the end of the file. The format's sample type and byte order count only
    /// for linear PCM. Throws `ZVError` if the file cannot be read or decoded, or ends before the offset.
    static std::shared_ptr<ZVFileReader> readFromFile(const QString& path, const DKStreamDescription& format,
                                                      qint64 offset, CodecID codec = codec::linearPCM);

    /// Throws `ZVError` if the length is negative.
    ZVFileReader(std::shared_ptr<const CStream> file, PacketLayout layout, qint64 offset, qint64 length);

    DKStreamDescription format() const override { return layout_.format; }
    void start() override;
    Frame retrieveData(AudioBlock block) override;
    Frame approximateFrames() const override { return packets_ * layout_.framesPerPacket; }
    double approximatePos() const override { return packets_ ? double(nextPacket_) / double(packets_) : 1; }

    /// Whether the file holds frames of this format as they stand, which `retrieveStored` then gives.
    bool storesFramesOf(const DKStreamDescription& format) const;
    /// The next of those frames, as many as one read takes; none at the end. Not mixed with `retrieveData`.
    std::span<const std::byte> retrieveStored();

private:
    /// Reads the next packets, as many as one read takes.
    void readMore();
    void decodeMore();

    const std::shared_ptr<const CStream> file_;
    const PacketLayout layout_;
    const qint64 offset_;
    const qint64 packets_;

    qint64 nextPacket_ = 0;
    std::vector<std::byte> bytes_;
    AudioBuffer decoded_;
    AudioBlock undelivered_;
};
