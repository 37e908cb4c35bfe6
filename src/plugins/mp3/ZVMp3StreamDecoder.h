#pragma once

#include "framework/formats/ZVStreamDecoder.h"

#include <condition_variable>
#include <thread>

class ChildProcess;

/// Decodes a live MP3 stream through a long-running mpg123: one thread feeds it what arrives, another
/// pushes what it decodes. Neither waits on the other, so a full pipe or a full buffer stalls nothing.
class ZVMp3StreamDecoder final : public ZVStreamDecoder {
public:
    ZVMp3StreamDecoder();
    ~ZVMp3StreamDecoder() override;

    static Recognition canDecodeStream(const QByteArray& firstBytes, const QUrl& url,
                                       const QVariantMap& headers);

    void feedData(const QByteArray& bytes) override;
    /// False when mpg123 cannot be started.
    bool finaliseStream() override;
    void stopDecoding() override;

    QString format() const override { return "Mp3"; }
    std::int64_t usedData() const override { return fedBytes_; }

private:
    void feed();
    void decode();

    std::unique_ptr<ChildProcess> tool_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    QByteArray waiting_;
    std::atomic<bool> stopped_ = false;
    std::atomic<std::int64_t> fedBytes_ = 0;
    std::thread feeder_;
    std::thread decoder_;
};
