#pragma once

#include "app/effects/TrimSilence.h"
#include "framework/ui/ZVStandardBatchAction.h"

// The steps that the effects offer to batches. Each works on the tracks in order, on a worker.

class ZVAmplifyAction final : public ZVStandardBatchAction {
public:
    static QString actionName();
    ZVAmplifyAction();

    QString nameWithSettings(const QVariantMap& settings) const override;
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

private:
    std::unique_ptr<ZVEffectController> makeController() const override;
};

class ZVNormalizeAction final : public ZVStandardBatchAction {
public:
    static QString actionName();
    ZVNormalizeAction();

    QString nameWithSettings(const QVariantMap& settings) const override;
    float approximateDuration() const override { return 2; }
    /// None once cancelled.
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

private:
    std::unique_ptr<ZVEffectController> makeController() const override;
};

class ZVEchoAction final : public ZVStandardBatchAction {
public:
    static QString actionName();
    ZVEchoAction();

    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

private:
    std::unique_ptr<ZVEffectController> makeController() const override;
};

/// A linear fade in or out over each track's selection, chosen when the step is added.
class ZVFadingsAction final : public ZVBatchAction {
public:
    static QString actionName();
    ZVFadingsAction();

    QString name() const override;
    std::vector<Choice> subActions() const override;
    void initWithObject(const QVariant& object, int tag) override;
    float approximateDuration() const override { return 0.5f; }
    /// Stops after the track at which it is cancelled.
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

    bool fadesIn() const { return fadesIn_; }
    QVariantMap encodeWithCoder() const override;
    void initWithCoder(const QVariantMap& archive) override;

private:
    bool fadesIn_ = true;
};

class ZVReverseAction final : public ZVBatchAction {
public:
    static QString actionName();
    ZVReverseAction();

    float approximateDuration() const override { return 0.8f; }
    /// None once cancelled.
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;
};

/// Selects a stretch at the start or at the end of each track, for the steps after it.
class ZVSetSelectionAction final : public ZVBatchAction {
public:
    static QString actionName();
    ZVSetSelectionAction();

    bool fromEnd() const { return fromEnd_; }
    float durationSeconds() const { return durationSeconds_; }
    void setStretch(bool fromEnd, float seconds);

    float approximateDuration() const override { return 0; }
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

    QVariantMap encodeWithCoder() const override;
    void initWithCoder(const QVariantMap& archive) override;

    /// The stretch of a sound of that length and rate.
    static ZVSoundSelection stretch(Frame length, double rate, bool fromEnd, double seconds);

private:
    bool fromEnd_ = false;
    float durationSeconds_ = 0;
};

/// Cuts the silence at the ends of each track.
class ZVTrimSilence final : public ZVBatchAction {
public:
    static QString actionName();
    ZVTrimSilence();

    const TrimSettings& settings() const { return settings_; }
    void setSettings(const TrimSettings& settings);

    bool hasSettings() const override { return true; }
    void doSettings(QWidget* parent) override;
    float approximateDuration() const override { return 0.8f; }
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

    QVariantMap encodeWithCoder() const override;
    void initWithCoder(const QVariantMap& archive) override;

private:
    TrimSettings settings_;
};

/// Gives each track a new rate and at least the sample size of a depth, which the writer then saves. With
/// `resampleKey` the samples only take the new rate and play faster or slower.
class ZVQualityAction final : public ZVBatchAction {
public:
    // The keys of its settings.
    static constexpr auto rateKey = "rate";
    static constexpr auto depthKey = "depth";
    static constexpr auto resampleKey = "resample";

    static QString actionName();
    ZVQualityAction();

    QString name() const override;
    QVariantMap settings() const { return settings_; }
    void setSettings(const QVariantMap& settings);

    /// Throws when a track cannot be converted.
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;

    QVariantMap encodeWithCoder() const override;
    void initWithCoder(const QVariantMap& archive) override;

private:
    QVariantMap settings_;
};
