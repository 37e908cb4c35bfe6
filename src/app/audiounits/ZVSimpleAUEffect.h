#pragma once

#include "app/audiounits/ZVAUWrapper.h"
#include "framework/pipeline/ZVAudioTransformer.h"

/// Runs one unit straight into the consumer's blocks, pulling its source as the unit asks: for units
/// that take more or fewer frames than they give, such as the varispeed. Its latency is not made up for,
/// and a source that ends within a slice leaves the rest of that slice silent.
///
/// Threads: as any source; settings and bypass may change from the main thread meanwhile.
class ZVSimpleAUEffect : public ZVBasicAudioTransformer, public Bypassable {
public:
    /// Throws `ZVError` when the unit cannot be made.
    explicit ZVSimpleAUEffect(const HolderPtr& factory, SourcePtr source = {});

    const WrapperPtr& auWrapper() const { return wrapper_; }
    const HolderPtr& factory() const { return factory_; }
    bool isRunning() const { return good_; }

    QVariantMap settings() const { return wrapper_->settings(); }
    void setSettings(const QVariantMap& settings) { wrapper_->setSettings(settings); }
    bool bypass() const override { return wrapper_->bypass(); }
    void setBypass(bool bypass) override { wrapper_->setBypass(bypass); }

    static constexpr Frame suggestedBufferSize = 16384;

    DKStreamDescription format() const override { return ZVBasicAudioTransformer::format().native(); }
    /// Readies the unit for the source's format, once. Throws `ZVError`.
    void start() override;
    Frame retrieveData(AudioBlock block) override;
    Frame approximateFrames() const override { return unknownLength; }

private:
    HolderPtr factory_;
    WrapperPtr wrapper_;
    bool good_ = false;
    bool inputEnded_ = false;
    Frame maxSlice_ = 1024;
};

/// Plays its source faster or slower, and so higher or lower. Speeds outside 0.2 to 5 count as 1.
class ZVVarispeed final : public ZVSimpleAUEffect {
public:
    static constexpr auto speedKey = "speed";

    explicit ZVVarispeed(float speed = 1, SourcePtr source = {});

    /// Any thread, also while it plays.
    void setSpeed(float speed);
    float speed() const;
};
