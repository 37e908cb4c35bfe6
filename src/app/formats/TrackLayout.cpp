#include "app/formats/TrackLayout.h"

#include "app/formats/ZVBufferSource.h"
#include "platform/system/Threads.h"

#include <QScopeGuard>

#include <future>

namespace {

/// Small enough for the rings of many tracks, large enough to keep their threads busy.
constexpr Frame ringFrames = 100'000;
constexpr Frame blockFrames = 16'384;

struct Consumer {
    Consumer(const TrackLayout& layout, double rate, Frame frames)
        : ring(ringFrames, layout.channels)
        , source(std::make_shared<ZVBufferSource>(ring, rate, frames))
    {
    }

    DKAudioBuffer ring;
    std::shared_ptr<ZVBufferSource> source;
    std::promise<SoundData> promise;
    std::future<SoundData> sound = promise.get_future();
};

} // namespace

Tracks readIntoTracks(ZVAudioSource& source, const std::vector<TrackLayout>& layouts, int bytesPerSample,
                      ZVProcessing& task)
{
    const RunningSource running(source);
    const DKStreamDescription format = source.format();
    std::vector<std::unique_ptr<Consumer>> consumers;
    for (const auto& layout : layouts) {
        auto& consumer = *consumers.emplace_back(
            std::make_unique<Consumer>(layout, format.sampleRate, source.approximateFrames()));
        const ZVSoundQuality quality{float(format.sampleRate), bytesPerSample, layout.channels};
        async([&consumer, quality] {
            try {
                consumer.promise.set_value(SoundData::fromSource(consumer.source, quality));
            } catch (...) {
                // The producer must not wait for room that nobody makes.
                consumer.ring.close();
                consumer.promise.set_exception(std::current_exception());
            }
        });
    }
    // Whatever happens, no consumer is left waiting, and none outlives its ring.
    const auto stopping = qScopeGuard([&] {
        for (const auto& consumer : consumers) {
            consumer->source->stopReading();
            if (consumer->sound.valid())
                consumer->sound.wait();
        }
    });

    AudioBuffer block(format.channelsPerFrame, blockFrames);
    AudioBuffer pair(2, blockFrames);
    for (;;) {
        const Frame frames = fillBlock(source, block.block());
        task.progress(source.approximatePos());
        if (frames == 0)
            break;
        const AudioBlock samples = block.block().first(frames);
        for (std::size_t index = 0; index < layouts.size(); ++index) {
            const TrackLayout& layout = layouts[index];
            AudioBlock channels =
                samples.channelRange(layout.first, layout.channels == 2 ? 1 : layout.channels);
            if (layout.channels == 2) {
                channels = pair.block().first(frames);
                channels.channelRange(0, 1).copyFrom(samples.channelRange(layout.first, 1));
                channels.channelRange(1, 1).copyFrom(samples.channelRange(layout.second, 1));
            }
            consumers[index]->ring.write(channels, DKRing::Wait::Yes);
        }
    }

    Tracks tracks;
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        consumers[index]->source->stopReading();
        auto track = ZVTrack::trackForSound(consumers[index]->sound.get());
        track->metadata().setValueWithoutUndo(trackKey::type, layouts[index].type);
        tracks.push_back(std::move(track));
    }
    return tracks;
}
