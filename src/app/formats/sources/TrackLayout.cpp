#include "app/formats/sources/TrackLayout.h"

#include "app/formats/sources/ZVBufferSource.h"
#include "app/formats/sources/ZVFileReader.h"
#include "framework/model/SoundSummary.h"
#include "framework/model/ZVDataFragment.h"
#include "platform/system/Threads.h"

#include <QScopeGuard>

#include <future>

namespace {

/// Small enough for the rings of many tracks, large enough to keep their threads busy.
constexpr Frame ringFrames = 100'000;
constexpr Frame blockFrames = 16'384;
/// What the rings of all tracks may hold together, so that a header claiming a thousand channels costs
/// no more than a real surround file.
constexpr Frame ringSamples = 4 * 1024 * 1024;

/// Room for what the source holds, but no more than most: a small file may claim many channels, yet it
/// has few frames. A length that is only estimated may be short, which costs a little speed.
Frame framesFor(const ZVAudioSource& source, Frame most)
{
    constexpr Frame least = 1024;
    const Frame present = source.approximateFrames();
    return present >= 0 ? std::clamp<Frame>(present, std::min(least, most), most) : most;
}

struct Consumer {
    Consumer(const TrackLayout& layout, double rate, Frame frames, Frame ringSize)
        : ring(ringSize, layout.channels)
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
    int channels = 0;
    for (const auto& layout : layouts)
        channels += layout.channels;
    const Frame ring =
        framesFor(source, std::clamp<Frame>(ringSamples / std::max(channels, 1), 256, ringFrames));
    // The rate as the sounds keep it, so that no track is resampled by the difference of a rounding.
    const float rate = float(format.sampleRate);
    const auto qualityOf = [&](std::size_t index) {
        return ZVSoundQuality{rate, bytesPerSample, layouts[index].channels};
    };
    // The summaries of what is yet to be read keep their room in the memory for sound, which the
    // fragments read first would otherwise fill, leaving those summaries beyond it.
    const Frame expected = source.approximateFrames();
    ZVDataFragmentManager::Reservation summaries;
    const auto keepRoomAfter = [&](Frame read) {
        summaries.keep(SoundSummary::bytesFor(channels, std::max<Frame>(expected - read, 0)));
    };
    keepRoomAfter(0);
    const auto trackOf = [&](std::size_t index, SoundData data) {
        auto track = ZVTrack::trackForSound(std::move(data));
        track->metadata().setValueWithoutUndo(trackKey::type, layouts[index].type);
        return track;
    };
    // Samples that a file holds as the sound keeps them go straight into it, neither decoded nor coded
    // again, nor passed between threads.
    if (auto* file = dynamic_cast<ZVFileReader*>(&source);
        file && layouts.size() == 1 && layouts[0].first == 0 && layouts[0].channels == format.channelsPerFrame
        && (layouts[0].channels != 2 || layouts[0].second == 1)
        && file->storesFramesOf(qualityOf(0).format())) {
        SoundData data(qualityOf(0));
        for (auto frames = file->retrieveStored(); !frames.empty(); frames = file->retrieveStored()) {
            task.progress(source.approximatePos());
            data.append(frames);
            keepRoomAfter(data.length());
        }
        return {trackOf(0, std::move(data))};
    }

    std::vector<std::unique_ptr<Consumer>> consumers;
    for (const auto& layout : layouts)
        consumers.push_back(std::make_unique<Consumer>(layout, rate, source.approximateFrames(), ring));
    // The tracks fill on threads of their own only once a ring is full: a short sound, which the rings
    // hold whole, costs no thread per track, however many channels its file has.
    bool threaded = false;
    const auto startThreads = [&] {
        threaded = true;
        for (std::size_t index = 0; index < consumers.size(); ++index) {
            async([&consumer = *consumers[index], quality = qualityOf(index)] {
                try {
                    consumer.promise.set_value(SoundData::fromSource(consumer.source, quality));
                } catch (...) {
                    // The producer must not wait for room that nobody makes.
                    consumer.ring.close();
                    consumer.promise.set_exception(std::current_exception());
                }
            });
        }
    };
    // Whatever happens, no consumer is left waiting, and none outlives its ring.
    const auto stopping = qScopeGuard([&] {
        for (const auto& consumer : consumers) {
            consumer->source->stopReading();
            if (threaded && consumer->sound.valid())
                consumer->sound.wait();
        }
    });

    // No larger than a ring, which takes a block whole.
    const Frame blockSize = std::min(ring, framesFor(source, blockFrames));
    AudioBuffer block(format.channelsPerFrame, blockSize);
    AudioBuffer pair(2, blockSize);
    for (Frame read = 0;;) {
        const Frame frames = fillBlock(source, block.block());
        task.progress(source.approximatePos());
        if (frames == 0)
            break;
        // Given back as the frames enter the rings, a little before the tracks summarize them.
        keepRoomAfter(read += frames);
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
            DKAudioBuffer& target = consumers[index]->ring;
            const Frame taken = threaded ? 0 : target.write(channels, DKRing::Wait::No);
            if (taken < frames) {
                if (!threaded)
                    startThreads();
                target.write(channels.from(taken), DKRing::Wait::Yes);
            }
        }
    }

    Tracks tracks;
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        Consumer& consumer = *consumers[index];
        consumer.source->stopReading();
        tracks.push_back(trackOf(index, threaded ? consumer.sound.get()
                                                 : SoundData::fromSource(consumer.source, qualityOf(index))));
    }
    return tracks;
}
