#pragma once

#include "app/audiounits/ZVGenericAUEffect.h"

class ZVAudioConverter;

/// Changes speed and pitch apart: a rate converter in front plays the source faster or slower, and the
/// time-pitch unit takes back the change of pitch that this causes and adds the one asked for.
///
/// Settings: "pitch" and "speed" as ratios, "quality" (2 and up for the best). Ratios outside 0.2 to 5
/// count as 1 when it starts.
class ZVTimePitchEffect final : public ZVGenericAUEffect {
public:
    static constexpr auto pitchKey = "pitch";
    static constexpr auto speedKey = "speed";
    static constexpr auto qualityKey = "quality";

    /// Throws `ZVError` when the time-pitch unit cannot be made.
    explicit ZVTimePitchEffect(QVariantMap settings = {}, SourcePtr source = {});

    QVariantMap settings() const override;
    void setSettings(const QVariantMap& settings) override;

    /// Any thread, also while it plays: takes effect from the next pull.
    void setPitch(float pitch, float speed, int quality);

    /// Whether the speed may change while running, so that the converter is always there.
    void setRealTime(bool realTime) { realTime_ = realTime; }
    bool realTime() const { return realTime_; }
    /// Passed to the converter: resample as well as the person's setting asks.
    void setMaster(bool master) { master_ = master; }
    bool master() const { return master_; }

    void setSource(SourcePtr source) override;
    DKStreamDescription format() const override;
    void start() override;
    Frame approximateFrames() const override;

private:
    void applyToUnit(float pitch, float speed, int quality);

    SourcePtr unconverted_;
    std::shared_ptr<ZVAudioConverter> converter_;
    mutable std::mutex settingsMutex_;
    QVariantMap settings_;
    bool realTime_ = false;
    bool master_ = false;
    std::atomic<bool> running_ = false;
};
