#include "framework/formats/ZVStreamDecoder.h"

#include "framework/pipeline/ZVAudioConverter.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds patienceStep(10);
constexpr int patienceSteps = 12;

} // namespace

ZVStreamDecoder::ZVStreamDecoder(std::int64_t decodedBytesOfRoom)
    : pusher_(std::make_shared<ZVBytesPushThroughSource>(decodedBytesOfRoom))
{
}

QString ZVStreamDecoder::typeForData(const QVariantMap& headers)
{
    for (const auto& [name, value] : headers.asKeyValueRange()) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            return value.toString().section(';', 0, 0).trimmed().toLower();
    }
    return {};
}

QString ZVStreamDecoder::bitrate() const
{
    const int kilobits = kilobitsPerSecond_;
    return kilobits > 0 ? QString::number(kilobits) + 'k' : "VBR";
}

void ZVStreamDecoder::headerFound(const DKStreamDescription& layout, int kilobitsPerSecond)
{
    pusher_->setFormat(layout);
    kilobitsPerSecond_ = kilobitsPerSecond;
    hasHeader_ = true;
}

Frame ZVStreamDecoder::retrieveData(AudioBlock block)
{
    const bool finished = pusher_->finished();
    if (!hasHeader_) {
        ended_ = finished;
        std::this_thread::sleep_for(patienceStep);
        return 0;
    }

    if (const double rate = rate_; !puller_ || puller_->format().sampleRate != rate) {
        auto converter = ZVAudioConverter::convert(pusher_, {rate, 2});
        converter->start();
        puller_ = std::move(converter);
    }

    waitForFrames(block.frames());
    const Frame frames = fillBlock(*puller_, block);
    ended_ = frames < block.frames() && !puller_->starved();
    return frames;
}

void ZVStreamDecoder::waitForFrames(Frame frames) const
{
    const auto layout = pusher_->format();
    const auto bytes = std::int64_t(double(frames) * layout.sampleRate / rate_) * layout.bytesPerFrame();
    for (int step = 0; step < patienceSteps && pusher_->bufferData() < bytes && !pusher_->finished(); ++step)
        std::this_thread::sleep_for(patienceStep);
}
