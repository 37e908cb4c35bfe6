#pragma once

#include "app/audiounits/ZVAUWrapper.h"
#include "framework/pipeline/ZVAudioTransformer.h"

#include <mutex>

/// Runs one wrapped unit as a source of the pull pipeline. Its latency is made up for: that many frames
/// are dropped from the start of the output and rendered from silence after the input, so the output
/// lines up with the input and is as long.
///
/// Threads: as any source; bypass, settings and parameters may change from the main thread meanwhile.
/// A unit that fails makes the pull throw `ZVError`.
class ZVGenericAUEffect : public ZVBasicAudioTransformer, public Bypassable {
public:
    explicit ZVGenericAUEffect(WrapperPtr wrapper, SourcePtr source = {});

    const WrapperPtr& auWrapper() const { return wrapper_; }
    /// Whether the unit can still process.
    bool isRunning() const { return good_; }

    virtual QVariantMap settings() const { return wrapper_->settings(); }
    virtual void setSettings(const QVariantMap& settings) { wrapper_->setSettings(settings); }
    bool bypass() const override { return wrapper_->bypass(); }
    void setBypass(bool bypass) override { wrapper_->setBypass(bypass); }

    static constexpr Frame suggestedBufferSize = 16384;

    DKStreamDescription format() const override;
    /// Readies the unit for the source's format when it is not ready for it. Throws `ZVError`.
    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override;

protected:
    /// Serialises a pull against changes from other threads.
    std::mutex& lock() { return mutex_; }
    /// The format of the source as given, before any conversion in front of the unit.
    DKStreamDescription sourceFormat() const { return ZVBasicAudioTransformer::format().native(); }
    void beginRun();

private:
    Frame pullOnce(AudioBlock block);

    WrapperPtr wrapper_;
    std::mutex mutex_;
    bool good_ = true;
    Frame maxSlice_ = 512;
    Frame delay_ = 0;
    Frame doneDelay_ = 0;
    Frame endDelay_ = 0;
    bool inputEnded_ = false;
    AudioBuffer delayBuffer_;
};
