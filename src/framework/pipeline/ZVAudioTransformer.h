#pragma once

#include "framework/pipeline/ZVAudioSource.h"

#include <atomic>
#include <optional>

/// A source in front of another, to which it passes on whatever it does not override.
class ZVBasicAudioTransformer : public ZVAudioSource {
public:
    explicit ZVBasicAudioTransformer(SourcePtr source = {})
        : input_(std::move(source))
    {
    }

    /// Only while stopped.
    virtual void setSource(SourcePtr source) { input_ = std::move(source); }

    DKStreamDescription format() const override { return input_ ? input_->format() : DKStreamDescription(); }
    void start() override { input_->start(); }
    void stop() override { input_->stop(); }
    Frame retrieveData(AudioBlock block) override { return input_->retrieveData(block); }
    bool starved() const override { return input_->starved(); }
    void jumpTo(Frame position) override { input_->jumpTo(position); }
    Frame currentPos() const override { return input_->currentPos(); }
    Frame approximateFrames() const override { return input_->approximateFrames(); }
    double approximatePos() const override { return input_->approximatePos(); }

protected:
    ZVAudioSource& input() const { return *input_; }

private:
    SourcePtr input_;
};

/// The base of effects that change samples in place and keep their number.
class ZVAudioTransformer : public ZVBasicAudioTransformer, public Bypassable {
public:
    explicit ZVAudioTransformer(SourcePtr source = {});

    void setSource(SourcePtr source) override;

    /// Fixes the rate and channels to work in, converting the source if need be. Until then they are
    /// the source's. Only while stopped.
    void setFormat(const DKStreamDescription& format);

    /// Always floats: changed samples no longer lie on the source's grid.
    DKStreamDescription format() const override;
    void start() override;
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override;

    bool bypass() const override { return bypass_; }
    void setBypass(bool bypass) override { bypass_ = bypass; }

protected:
    /// How far the block being transformed lies from where the source started.
    Frame framesIntoRun() const { return framesIntoRun_; }

private:
    /// Receives each block in turn, never an empty one.
    virtual void transformData(AudioBlock block) = 0;

    SourcePtr unconverted_;
    std::optional<DKStreamDescription> fixedFormat_;
    Frame origin_ = 0;
    Frame framesIntoRun_ = 0;
    std::atomic<bool> bypass_ = false;
};
