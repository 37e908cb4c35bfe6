#pragma once

#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVAudioTransformer.h"

#include <QVariantMap>

#include <mutex>

/// Feeds a delayed, quieter copy of its output back into it. In its last `duration` frames it lets the
/// repeats ring out but adds none of its own. The settings may change from the main thread while another
/// thread pulls.
class ZVEchoEffect final : public ZVAudioTransformer {
public:
    // The keys of its settings, besides the level.
    static constexpr auto delayKey = "delay";
    static constexpr auto furtherKey = "further";
    static constexpr auto durationKey = "duration";

    /// With the stored settings: the level, `delayKey` (ms, at most 1000), `furtherKey` and `durationKey`
    /// (s). A size of 0 frames is endless.
    explicit ZVEchoEffect(const QVariantMap& settings, Frame size = 0, SourcePtr source = {});

    void setSettings(const QVariantMap& settings);

    void start() override;
    void stop() override;

private:
    void transformData(AudioBlock block) override;
    void framesFromRate();

    std::mutex mutex_;
    float factor_ = 0.5f;
    double delayMilliseconds_ = 100;
    double durationSeconds_ = 0;
    Frame delay_ = 1;
    Frame duration_ = 0;
    const Frame total_;
    std::vector<std::vector<float>> rings_;
    Frame ringSize_ = 1;
    Frame ringPosition_ = 0;
};

/// Echoes the effect range of the selection, and with `ZVEchoEffect::furtherKey` as far past it as the clip
/// goes. False for sounds of more than two channels, which it leaves alone. On a worker.
bool echoTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
               ZVProcessing& task);
