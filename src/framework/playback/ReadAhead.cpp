#include "framework/playback/ReadAhead.h"

#include "framework/core/ZVError.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "framework/pipeline/ZVLoopSource.h"

#include <utility>

namespace {

constexpr Frame chunkFrames = 2048;
/// The audio thread may not wake anyone, so a full ring is looked at this often.
constexpr auto pollInterval = std::chrono::milliseconds(5);

/// A view of a source that is already running, which starting and stopping leave alone.
class Borrowed final : public ZVBasicAudioTransformer {
public:
    using ZVBasicAudioTransformer::ZVBasicAudioTransformer;

    void start() override {}
    void stop() override {}
};

/// A range of a source that is already running, filled out with silence if the source ends sooner.
class Excerpt final : public RangedSource {
public:
    Excerpt(SourcePtr source, const PlayRange& range)
        : source_(std::move(source))
        , range_(range)
    {
    }

    DKStreamDescription format() const override { return source_->format(); }
    Frame startPos() const override { return range_.first; }
    Frame endPos() const override { return range_.last; }
    Frame currentPos() const override { return position_; }

    void start() override { jumpTo(range_.first); }
    void jumpTo(Frame position) override
    {
        source_->jumpTo(position);
        position_ = position;
    }

    Frame retrieveData(AudioBlock block) override
    {
        block = block.first(std::clamp<Frame>(range_.last - position_, 0, block.frames()));
        block.from(fillBlock(*source_, block)).clear();
        position_ += block.frames();
        return block.frames();
    }

private:
    const SourcePtr source_;
    const PlayRange range_;
    Frame position_ = 0;
};

SourcePtr materialFor(const Passage& passage, const SourcePtr& source)
{
    if (!passage.range)
        return std::make_shared<Borrowed>(source);

    const auto excerpt = std::make_shared<Excerpt>(source, *passage.range);
    return passage.range->loop ? SourcePtr(ZVLoopSource::loop(excerpt)) : excerpt;
}

/// Converts one passage's material into its ring.
class Filler {
public:
    Filler(std::shared_ptr<Passage> passage, const SourcePtr& source, double deviceRate, double speed)
        : passage_(std::move(passage))
        , material_(materialFor(*passage_, source))
        , converter_(material_, {deviceRate / speed, 2})
        , deviceRate_(deviceRate)
    {
        converter_.setMaster(true);
        converter_.start();
        // Not through the converter, which would round the position to its own rate.
        if (passage_->from)
            material_->jumpTo(*passage_->from);
        position_ = double(passage_->from.value_or(material_->currentPos()));
    }

    /// Adds a chunk; false if there is no room, or nothing to add.
    bool fillSome(double speed)
    {
        if (passage_->isReady())
            return false;

        followSpeed(speed);
        const AudioBlock block = chunk_.block().first(std::min(chunkFrames, passage_->ring.room()));
        const Frame frames = converter_.retrieveData(block);
        passage_->ring.write(block.first(frames));
        filled_ += frames;
        position_ += double(frames) * step_;
        if (frames == 0 && !converter_.starved())
            finish();
        return frames > 0;
    }

private:
    void followSpeed(double speed)
    {
        const double step = material_->format().sampleRate * speed / deviceRate_;
        if (step == std::exchange(step_, step))
            return;
        converter_.changeOutputRate(deviceRate_ / speed);
        passage_->mark(filled_, position_, step_);
    }

    void finish()
    {
        // Resampling rounds, and the transport waits for exactly the last position.
        if (passage_->range)
            passage_->mark(filled_, double(passage_->range->last), 0);
        passage_->ring.close();
    }

    const std::shared_ptr<Passage> passage_;
    const SourcePtr material_;
    ZVAudioConverter converter_;
    const double deviceRate_;
    AudioBuffer chunk_{2, chunkFrames};
    Frame filled_ = 0;
    double position_ = 0;
    double step_ = 0;
};

} // namespace

ReadAhead::ReadAhead(SourcePtr source, double deviceRate, double speed)
    : source_(std::move(source))
    , deviceRate_(deviceRate)
    , speed_(speed)
    , thread_([this] { run(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        const std::scoped_lock lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ReadAhead::fill(std::shared_ptr<Passage> passage)
{
    {
        const std::scoped_lock lock(mutex_);
        std::swap(requested_, passage);
    }
    wake_.notify_one();
}

void ReadAhead::run()
{
    try {
        const RunningSource running(*source_);
        serve();
    } catch (const std::exception& exception) {
        failure_.set(ZVError::from(exception).message());
    }
}

void ReadAhead::serve()
{
    std::optional<Filler> filler;
    for (;;) {
        const bool busy = filler && filler->fillSome(speed_);

        std::unique_lock lock(mutex_);
        if (!busy)
            wake_.wait_for(lock, pollInterval, [this] { return quitting_ || requested_; });
        if (quitting_)
            return;
        auto passage = std::exchange(requested_, nullptr);
        lock.unlock();

        if (passage)
            filler.emplace(std::move(passage), source_, deviceRate_, speed_);
    }
}
