#pragma once

#include "framework/pipeline/ZVAudioSource.h"
#include "platform/devices/DKByteBuffer.h"
#include "platform/system/Shared.h"

/// Delivers the interleaved bytes that are pushed into it, in pieces of any size. One thread pushes and
/// one pulls. While it holds no whole frame it is starved; it ends only after `finish`.
class ZVBytesPushThroughSource final : public ZVAudioSource {
public:
    explicit ZVBytesPushThroughSource(std::int64_t sizeInBytes)
        : ring_(sizeInBytes)
    {
    }

    /// The layout of the bytes. It may be told after they were pushed, but before the first pull.
    void setFormat(const DKStreamDescription& layout) { layout_.set(layout); }

    /// Waits for room. After `finish` the bytes are dropped.
    void pushBytes(std::span<const std::byte> bytes) { ring_.write(bytes, DKRing::Wait::Yes); }
    /// Ends the stream, and with it a push that waits. Any thread.
    void finish() { ring_.close(); }
    bool finished() const { return ring_.isClosed(); }
    /// The bytes that wait to be pulled. Any thread.
    std::int64_t bufferData() const { return ring_.count(); }

    DKStreamDescription format() const override { return layout_.get(); }
    Frame retrieveData(AudioBlock block) override;
    bool starved() const override { return starved_; }

private:
    Shared<DKStreamDescription> layout_;
    DKByteBuffer ring_;
    std::vector<std::byte> bytes_;
    bool starved_ = false;
};
