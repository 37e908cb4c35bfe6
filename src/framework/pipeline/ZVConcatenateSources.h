#pragma once

#include "framework/pipeline/ZVAudioSource.h"

#include <optional>

/// Plays some sources one after the other, at the rate and with the channels of the first.
/// Only one of them runs at a time. It cannot jump.
class ZVConcatenateSources final : public ZVAudioSource {
public:
    explicit ZVConcatenateSources(std::vector<SourcePtr> sources);

    static std::shared_ptr<ZVConcatenateSources> concatenate(std::vector<SourcePtr> sources);

    DKStreamDescription format() const override { return format_; }
    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;
    bool starved() const override;
    Frame currentPos() const override { return position_; }
    Frame approximateFrames() const override;
    double approximatePos() const override;

private:
    void run(std::size_t index);

    std::vector<SourcePtr> sources_;
    DKStreamDescription format_;
    std::size_t current_ = 0;
    std::optional<RunningSource> running_;
    Frame position_ = 0;
    Frame expectedFrames_ = unknownLength;
};
