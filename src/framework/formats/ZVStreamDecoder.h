#pragma once

#include "framework/pipeline/ZVBytesPushThroughSource.h"

#include <QByteArray>
#include <QVariantMap>

#include <atomic>

/// The base of decoders for live streams. One thread feeds it the bytes that arrive, the subclass pushes
/// what it decodes, and another thread pulls that as stereo at the rate that it asks for.
class ZVStreamDecoder {
public:
    enum class Recognition { NeedMore, No, Yes };

    virtual ~ZVStreamDecoder() = default;

    /// The media type among a stream's response headers, in lower case and without parameters; or empty.
    static QString typeForData(const QVariantMap& headers);

    virtual void feedData(const QByteArray& bytes) = 0;
    /// Starts decoding, and answers whether it runs.
    virtual bool finaliseStream() = 0;
    /// An override calls this first, since it releases a decoding thread that waits for room.
    virtual void stopDecoding() { pusher_->finish(); }

    /// The codec's name, for display.
    virtual QString format() const = 0;
    /// Such as "128k", or "VBR".
    QString bitrate() const;
    /// The bytes of the stream that have been consumed.
    virtual std::int64_t usedData() const = 0;

    /// Any thread.
    void setRate(double rate) { rate_ = rate; }

    /// Fills the start of a stereo block and returns the frames filled. It waits briefly for a slow stream.
    Frame retrieveData(AudioBlock block);
    /// Whether decoding has ended and all has been pulled. Until then an empty pull means nothing.
    bool ended() const { return ended_; }

protected:
    explicit ZVStreamDecoder(std::int64_t decodedBytesOfRoom);

    ZVBytesPushThroughSource& pusher() const { return *pusher_; }

    /// Tells, once, what the pushed bytes are. Pulls give nothing until then. A bit rate of 0 is unknown.
    void headerFound(const DKStreamDescription& layout, int kilobitsPerSecond);

private:
    void waitForFrames(Frame frames) const;

    const std::shared_ptr<ZVBytesPushThroughSource> pusher_;
    std::atomic<bool> hasHeader_ = false;
    std::atomic<bool> ended_ = false;
    std::atomic<int> kilobitsPerSecond_ = 0;
    std::atomic<double> rate_ = 44100;
    SourcePtr puller_;
};
