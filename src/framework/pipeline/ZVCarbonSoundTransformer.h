#pragma once

#include "framework/pipeline/CGenericFilter.h"
#include "framework/pipeline/ZVAudioTransformer.h"

/// Runs a filter over a source. The effect takes the filter's undo name.
class ZVCarbonSoundTransformer final : public ZVBasicAudioTransformer, public Bypassable {
public:
    explicit ZVCarbonSoundTransformer(std::shared_ptr<CGenericFilter> filter, SourcePtr source = {});

    DKStreamDescription format() const override { return ZVBasicAudioTransformer::format().native(); }
    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override;
    Frame currentPos() const override { return position_; }

    bool bypass() const override { return bypass_; }
    void setBypass(bool bypass) override { bypass_ = bypass; }

private:
    void synchronize();

    const std::shared_ptr<CGenericFilter> filter_;
    AudioBlock undelivered_;
    std::atomic<Frame> position_ = 0;
    std::atomic<bool> bypass_ = false;
};
