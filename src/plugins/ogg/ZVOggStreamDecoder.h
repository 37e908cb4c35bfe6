#pragma once

#include "framework/formats/ZVStreamDecoder.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/// Decodes a live Ogg Vorbis stream as its bytes arrive: a thread of its own takes them through
/// libvorbisfile and pushes 16-bit samples.
class ZVOggStreamDecoder final : public ZVStreamDecoder {
public:
    ZVOggStreamDecoder();
    ~ZVOggStreamDecoder() override;

    static Recognition canDecodeStream(const QByteArray& firstBytes, const QUrl& url,
                                       const QVariantMap& headers);

    void feedData(const QByteArray& bytes) override;
    bool finaliseStream() override;
    void stopDecoding() override;

    QString format() const override { return "Ogg"; }
    /// Each byte of the stream counts once, when the decoder takes it.
    std::int64_t usedData() const override { return usedBytes_; }

private:
    void decode();
    /// Waits for bytes; none once decoding stops.
    std::size_t take(void* bytes, std::size_t count);

    std::mutex mutex_;
    std::condition_variable arrived_;
    QByteArray waiting_;
    qsizetype taken_ = 0;
    std::atomic<bool> stopped_ = false;
    std::atomic<std::int64_t> usedBytes_ = 0;
    std::thread decoder_;
};
