#pragma once

#include "framework/pipeline/RangedSource.h"

#include <atomic>

/// Repeats a reader's range without end. Its position keeps counting past the end of the range.
class ZVLoopSource final : public ZVAudioSource {
public:
    explicit ZVLoopSource(std::shared_ptr<RangedSource> reader);

    static std::shared_ptr<ZVLoopSource> loop(std::shared_ptr<RangedSource> reader);

    DKStreamDescription format() const override { return reader_->format(); }
    void start() override;
    void stop() override { reader_->stop(); }
    Frame retrieveData(AudioBlock block) override;
    /// A position past the range is wrapped into it; one before it means its start.
    void jumpTo(Frame position) override;
    Frame currentPos() const override { return position_; }
    double approximatePos() const override { return reader_->approximatePos(); }

private:
    const std::shared_ptr<RangedSource> reader_;
    std::atomic<Frame> position_ = 0;
};
