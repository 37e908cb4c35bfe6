#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"

#include <mutex>

/// The rack's switch between its processed chain and the untouched sound, which may change while it
/// plays: a switch never falls inside a pull.
class ZVDummySource final : public ZVBasicAudioTransformer, public Bypassable {
public:
    using ZVBasicAudioTransformer::ZVBasicAudioTransformer;

    /// The processed chain; it may be replaced while running, by one already started.
    void setSource(SourcePtr source) override;
    /// The untouched sound, heard while bypassed.
    void setBasicSource(SourcePtr source);

    bool running() const { return running_; }
    bool bypass() const override { return bypass_; }
    void setBypass(bool bypass) override { bypass_ = bypass; }

    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;

private:
    std::mutex mutex_;
    SourcePtr basicSource_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> bypass_ = false;
};
