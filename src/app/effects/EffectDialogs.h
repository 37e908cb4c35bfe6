#pragma once

#include "framework/ui/ZVEffectController.h"

class CEquFilter;
class CWienerBase;
class ZVComplexWaveGenerator;
class ZVEchoEffect;
class ZVWaveGenerator;

// The effects' dialogs. Each keeps its settings and presets under its settings name; those that preview
// follow their controls while they play. Main thread.

/// The level shown in decibels or percent, as `levelUnitKey` chooses.
class ZVAmplifyController final : public ZVEffectController {
public:
    ZVAmplifyController();
};

class ZVNormalizeController final : public ZVEffectController {
public:
    ZVNormalizeController();
};

class ZVEchoController final : public ZVEffectController {
public:
    ZVEchoController();

private:
    void preparePreview() override;
    void updateSettings() override;

    std::shared_ptr<ZVEchoEffect> echo_;
};

/// The 3-, 5- or 10-band graphic equaliser.
class ZVEqualizerController final : public ZVEffectController {
public:
    explicit ZVEqualizerController(int bands);

    int bands() const { return bands_; }
    /// Every band to 0 dB; the preamp stays.
    void makeFlat();

private:
    void preparePreview() override;
    void updateSettings() override;

    int bands_;
    std::shared_ptr<CEquFilter> filter_;
};

class ZVFrequencyBandController final : public ZVEffectController {
public:
    ZVFrequencyBandController();
};

class ZVWhiteNoiseController final : public ZVEffectController {
public:
    ZVWhiteNoiseController();

private:
    void preparePreview() override;
    void updateSettings() override;

    std::shared_ptr<CWienerBase> filter_;
};

/// The duration of a symmetric fade, a crossfade or a loop crossfade, under that settings name.
/// The key of the fading time, in seconds, of the dialog below.
inline constexpr auto fadingTimeKey = "duration";
std::unique_ptr<ZVEffectController> fadingTimeController(const QString& title, const QString& settingsName);
std::unique_ptr<ZVEffectController> rampController();

std::unique_ptr<ZVEffectController> silenceController();
/// For each of the three noises, under its own settings name.
std::unique_ptr<ZVEffectController> noiseController(const QString& title, const QString& settingsName);

class ZVSimpleWaveController final : public ZVEffectController {
public:
    ZVSimpleWaveController();

private:
    void preparePreview() override;
    void updateSettings() override;

    std::shared_ptr<ZVWaveGenerator> generator_;
};

class ZVComplexController final : public ZVEffectController {
public:
    ZVComplexController();

private:
    void preparePreview() override;
    void updateSettings() override;

    std::shared_ptr<ZVComplexWaveGenerator> generator_;
};

/// The silence at the ends of a track and how much of it to keep, as `TrimSettings` stores them.
std::unique_ptr<ZVEffectController> trimSilenceController();
