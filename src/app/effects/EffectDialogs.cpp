#include "app/effects/EffectDialogs.h"

#include "app/effects/Denoising.h"
#include "app/effects/Echo.h"
#include "app/effects/Equalizers.h"
#include "app/effects/Fades.h"
#include "app/effects/Generators.h"
#include "app/effects/Levels.h"
#include "app/effects/TrimSilence.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVCarbonSoundTransformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

using Slider = NumberStyle::Slider;

// The settings under which each dialog keeps its values.
constexpr auto amplifySettingsKey = "ZVAmplifySettings";
constexpr auto normalizeSettingsKey = "ZVNormalizeSettings";
constexpr auto echoSettingsKey = "ZVEchoSettings2";
constexpr auto frequencyBandSettingsKey = "ZVFrequencyBand";
constexpr auto whiteNoiseSettingsKey = "ZVWhiteNoise";
constexpr auto rampSettingsKey = "ZVRampSettings";
constexpr auto silenceSettingsKey = "ZVSilenceGenerator";
constexpr auto simpleWaveformSettingsKey = "ZVSimpleWaveformSettings";
constexpr auto complexWaveformSettingsKey = "ZVComplexWaveformSettings";

NumberStyle levelStyle(int unit, double lowestDecibels, double highestDecibels)
{
    if (unit == 0)
        return {.minimum = lowestDecibels,
                .maximum = highestDecibels,
                .decimals = 1,
                .unit = "dB",
                .slider = Slider::Linear,
                .toShown = [](double level) { return levelShown(float(level), 0); },
                .toStored = [](double shown) { return double(levelStored(shown, 0)); }};
    return {.minimum = 0,
            .maximum = levelShown(levelStored(highestDecibels, 0), 1),
            .decimals = 1,
            .unit = "%",
            .slider = Slider::Linear,
            .toShown = [](double level) { return level * 100; },
            .toStored = [](double shown) { return shown / 100; }};
}

/// A level and the choice of the unit it is shown in.
void addLevel(ZVEffectController& dialog, const QString& label, double lowestDecibels, double highestDecibels)
{
    NumberField* level = dialog.form().addNumber(ZVAmplifyEffect::Settings::levelKey, label,
                                                 levelStyle(0, lowestDecibels, highestDecibels));
    dialog.form().addChoice(levelUnitKey, "Unit", {{"dB", 0}, {"Percent", 1}});
    auto shownUnit = std::make_shared<int>(0);
    dialog.values().follow(level, [=, &dialog] {
        const int unit = dialog.values().value(levelUnitKey).toInt() == 0 ? 0 : 1;
        if (unit != *shownUnit) {
            *shownUnit = unit;
            level->setNumberStyle(levelStyle(unit, lowestDecibels, highestDecibels));
        }
    });
}

NumberStyle seconds(double maximum)
{
    return {.minimum = 0, .maximum = maximum, .decimals = 3, .unit = "s"};
}

NumberStyle hertz(double minimum, double maximum, int decimals = 1)
{
    return {.minimum = minimum,
            .maximum = maximum,
            .decimals = decimals,
            .unit = "Hz",
            .slider = Slider::Logarithmic};
}

NumberStyle decibels(double range)
{
    return {.minimum = -range, .maximum = range, .decimals = 1, .unit = "dB", .slider = Slider::Linear};
}

/// A dialog of a few short rows is widened, so that its title shows whole.
void widenForTitle(ZVEffectController& dialog)
{
    dialog.form().setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 240);
}

float previewRate(const ZVEffectController& dialog)
{
    return dialog.track() ? dialog.track()->sound().quality().rate : 44100;
}

QVariantMap complexDefaults()
{
    QVariantMap settings{{generatorKey::duration, 1.0},    {generatorKey::baseFrequency, 440.0},
                         {generatorKey::modulation, 1.0},  {generatorKey::decay, 0.0},
                         {generatorKey::attack, 0.0},      {generatorKey::firstLevel, 12.0},
                         {generatorKey::secondLevel, 12.0}};
    for (int spectrum = 1; spectrum <= 2; ++spectrum) {
        for (int harmonic = 1; harmonic <= 10; ++harmonic)
            settings[generatorKey::harmonic(spectrum, harmonic)] = harmonic == 1 ? 12.0 : -12.0;
    }
    return settings;
}

QVariantMap equalizerDefaults(int bands)
{
    QVariantMap settings{{CEquPreset::preampKey, 0.0}};
    for (int band = 0; band < bands; ++band)
        settings[CEquPreset::bandKey(band)] = 0.0;
    return settings;
}

QString frequencyName(float frequency)
{
    return frequency >= 1000 ? QString::number(frequency / 1000, 'g', 3) + ' ' + localized("kHz")
                             : QString::number(frequency, 'g', 4) + ' ' + localized("Hz");
}

} // namespace

ZVAmplifyController::ZVAmplifyController()
    : ZVEffectController("Amplify", amplifySettingsKey,
                         {{ZVAmplifyEffect::Settings::levelKey, 1.0},
                          {levelUnitKey, 0},
                          {ZVAmplifyEffect::Settings::fadingKey, 0},
                          {ZVAmplifyEffect::Settings::durationKey, 0.4},
                          {ZVAmplifyEffect::Settings::smoothKey, 0}})
{
    addLevel(*this, "Level", -60, 40);
    form().addCheckBox(ZVAmplifyEffect::Settings::fadingKey, "Fade into and out of the change");
    form().enableWhen(form().addNumber(ZVAmplifyEffect::Settings::durationKey, "Fading time", seconds(10)),
                      ZVAmplifyEffect::Settings::fadingKey);
    form().enableWhen(form().addChoice(ZVAmplifyEffect::Settings::smoothKey, "Fading curve",
                                       {{"Linear", 0}, {"Smooth", 1}}),
                      ZVAmplifyEffect::Settings::fadingKey);
}

ZVNormalizeController::ZVNormalizeController()
    : ZVEffectController("Normalize", normalizeSettingsKey,
                         {{measureKey, 0},
                          {independentKey, false},
                          {ZVAmplifyEffect::Settings::levelKey, 1.0},
                          {levelUnitKey, 0}})
{
    form().addChoice(measureKey, "Measure", {{"Peak amplitude", 0}, {"RMS power", 1}});
    addLevel(*this, "Level", -60, 0);
    form().addCheckBox(independentKey, "Normalize the channels independently");
}

ZVEchoController::ZVEchoController()
    : ZVEffectController("Echo", echoSettingsKey,
                         {{ZVAmplifyEffect::Settings::levelKey, 0.5},
                          {levelUnitKey, 0},
                          {ZVEchoEffect::delayKey, 100.0},
                          {ZVEchoEffect::furtherKey, false},
                          {ZVEchoEffect::durationKey, 0.4}})
    , echo_(std::make_shared<ZVEchoEffect>(defaultSettings()))
{
    addLevel(*this, "Level", -60, 0);
    form().addNumber(ZVEchoEffect::delayKey, "Delay",
                     {.minimum = 1, .maximum = 1000, .unit = "ms", .slider = Slider::Linear});
    form().addCheckBox(ZVEchoEffect::furtherKey, "Let the echo ring on after the selection");
    form().enableWhen(form().addNumber(ZVEchoEffect::durationKey, "For", seconds(10)),
                      ZVEchoEffect::furtherKey);
}

void ZVEchoController::preparePreview()
{
    setPlayerWithTransformer(echo_);
}

void ZVEchoController::updateSettings()
{
    echo_->setSettings(settings());
}

ZVEqualizerController::ZVEqualizerController(int bands)
    : ZVEffectController(localized("%d-Band Equalizer", bands), QString("ZVEqualizerSettings%1").arg(bands),
                         equalizerDefaults(bands))
    , bands_(EqualizerLayout::forBands(bands).bands)
    , filter_(std::make_shared<CEquFilter>())
{
    form().addNumber(CEquPreset::preampKey, "Preamp", decibels(24));
    form().addSeparator();
    const EqualizerLayout layout = EqualizerLayout::forBands(bands);
    float frequency = layout.lowest;
    for (int band = 0; band < bands_; ++band, frequency *= layout.ratio)
        form().addNumber(CEquPreset::bandKey(band), frequencyName(frequency), decibels(24));

    auto* flat = new QPushButton(localized("Flat"));
    flat->setObjectName("flat");
    flat->setToolTip(localized("Set every band to 0 dB"));
    form().addRow({}, flat);
    QObject::connect(flat, &QPushButton::clicked, this, [this] { makeFlat(); });
}

void ZVEqualizerController::makeFlat()
{
    for (int band = 0; band < bands_; ++band)
        values().setValue(CEquPreset::bandKey(band), 0.0);
}

void ZVEqualizerController::preparePreview()
{
    setPlayerWithTransformer(std::make_shared<ZVCarbonSoundTransformer>(filter_));
}

void ZVEqualizerController::updateSettings()
{
    filter_->SetFilter(CEquPreset::fromSettings(EqualizerLayout::forBands(bands_), settings())
                           .CreateFilter(previewRate(*this)));
}

ZVFrequencyBandController::ZVFrequencyBandController()
    : ZVEffectController("Suppress Frequency Band", frequencyBandSettingsKey,
                         {{bandStartKey, 45.0}, {bandEndKey, 65.0}, {bandTransitionKey, 5.0}})
{
    form().addNumber(bandStartKey, "From", hertz(1, 20000));
    form().addNumber(bandEndKey, "To", hertz(1, 20000));
    form().addNumber(bandTransitionKey, "Transition width", hertz(0.1, 1000));
}

ZVWhiteNoiseController::ZVWhiteNoiseController()
    : ZVEffectController("Suppress White Noise", whiteNoiseSettingsKey, {{noiseLevelKey, -45.0}})
    , filter_(wienerFilter(whiteNoiseProfile(defaultSettings())))
{
    form().addNumber(noiseLevelKey, "Noise level",
                     {.minimum = -120, .maximum = 0, .decimals = 1, .unit = "dB", .slider = Slider::Linear});
}

void ZVWhiteNoiseController::preparePreview()
{
    setPlayerWithTransformer(std::make_shared<ZVCarbonSoundTransformer>(filter_));
}

void ZVWhiteNoiseController::updateSettings()
{
    filter_->SetNoiseProfile(whiteNoiseProfile(settings()));
}

std::unique_ptr<ZVEffectController> fadingTimeController(const QString& title, const QString& settingsName)
{
    auto dialog =
        std::make_unique<ZVEffectController>(title, settingsName, QVariantMap{{fadingTimeKey, 0.2}});
    dialog->form().addNumber(fadingTimeKey, "Fading time", seconds(60));
    widenForTitle(*dialog);
    return dialog;
}

std::unique_ptr<ZVEffectController> rampController()
{
    auto dialog = std::make_unique<ZVEffectController>(
        "Ramp", rampSettingsKey,
        QVariantMap{{ZVCrossFadeEffect::startLevelKey, 100.0}, {ZVCrossFadeEffect::endLevelKey, 100.0}});
    const NumberStyle percent{
        .minimum = 0, .maximum = 1000, .decimals = 1, .unit = "%", .slider = Slider::Linear};
    dialog->form().addNumber(ZVCrossFadeEffect::startLevelKey, "Level at the start", percent);
    dialog->form().addNumber(ZVCrossFadeEffect::endLevelKey, "Level at the end", percent);
    return dialog;
}

std::unique_ptr<ZVEffectController> silenceController()
{
    auto dialog = std::make_unique<ZVEffectController>(
        "Generate Silence", silenceSettingsKey,
        QVariantMap{{generatorKey::duration, 1.0}, {generatorKey::wholeSelection, true}});
    dialog->form().addCheckBox(generatorKey::wholeSelection, "As long as the selection");
    dialog->form().enableWhen(
        dialog->form().addNumber(generatorKey::duration, "Duration", seconds(3600)),
        [values = &dialog->values()] { return !values->value(generatorKey::wholeSelection).toBool(); });
    widenForTitle(*dialog);
    return dialog;
}

std::unique_ptr<ZVEffectController> noiseController(const QString& title, const QString& settingsName)
{
    auto dialog = std::make_unique<ZVEffectController>(
        title, settingsName, QVariantMap{{generatorKey::duration, 1.0}, {generatorKey::amplitude, 100.0}});
    dialog->form().addNumber(generatorKey::duration, "Duration", seconds(3600));
    dialog->form().addNumber(
        generatorKey::amplitude, "Amplitude",
        {.minimum = 0, .maximum = 400, .decimals = 1, .unit = "%", .slider = Slider::Linear});
    dialog->form().addCheckBox(generatorKey::wholeSelection, "As long as the selection");
    return dialog;
}

ZVSimpleWaveController::ZVSimpleWaveController()
    : ZVEffectController("Simple Waveform", simpleWaveformSettingsKey,
                         {{generatorKey::duration, 1.0},
                          {generatorKey::frequency, 440.0},
                          {generatorKey::amplitude, 100.0},
                          {generatorKey::shape, 0}})
    , generator_(std::make_shared<ZVWaveGenerator>())
{
    form().addChoice(generatorKey::shape, "Shape",
                     {{"Sine", 0}, {"Square", 1}, {"Triangle", 2}, {"Sawtooth", 3}});
    form().addNumber(generatorKey::frequency, "Frequency", hertz(1, 22050));
    form().addNumber(generatorKey::amplitude, "Amplitude",
                     {.minimum = 0, .maximum = 100, .decimals = 1, .unit = "%", .slider = Slider::Linear});
    form().addNumber(generatorKey::duration, "Duration", seconds(3600));
    form().addCheckBox(generatorKey::wholeSelection, "As long as the selection");
}

void ZVSimpleWaveController::preparePreview()
{
    setPlayerWithSource(generator_);
}

void ZVSimpleWaveController::updateSettings()
{
    generator_->setSettings(settings());
}

ZVComplexController::ZVComplexController()
    : ZVEffectController("Complex Waveform", complexWaveformSettingsKey, complexDefaults())
    , generator_(std::make_shared<ZVComplexWaveGenerator>())
{
    form().addNumber(generatorKey::baseFrequency, "Base frequency", hertz(1, 10000));
    form().addNumber(generatorKey::duration, "Duration", seconds(3600));
    form().addCheckBox(generatorKey::wholeSelection, "As long as the selection");
    form().addNumber(generatorKey::attack, "Attack", seconds(10));
    form().addNumber(generatorKey::decay, "Decay", seconds(60));
    form().addNumber(generatorKey::modulation, "Cycle between the spectra", seconds(60));
    // The two spectra side by side, a harmonic to a row.
    form().addSeparator();
    auto* header = new QWidget;
    auto* titles = new QHBoxLayout(header);
    titles->setContentsMargins(0, 0, 0, 0);
    for (const char* number : {"1", "2"})
        titles->addWidget(new QLabel(number), 1, Qt::AlignCenter);
    form().addRow("Spectrum", header);
    const NumberStyle level{.minimum = -40, .maximum = 20, .decimals = 1};
    const auto addPair = [&](const QString& label, const QString& first, const QString& second) {
        auto* pair = new QWidget;
        auto* fields = new QHBoxLayout(pair);
        fields->setContentsMargins(0, 0, 0, 0);
        fields->addWidget(new NumberField(values(), first, level, label + ' ' + localized("Spectrum 1")), 1);
        fields->addWidget(new NumberField(values(), second, level, label + ' ' + localized("Spectrum 2")), 1);
        form().addRow(label, pair);
    };
    addPair(localized("Level"), generatorKey::firstLevel, generatorKey::secondLevel);
    for (int harmonic = 1; harmonic <= 10; ++harmonic)
        addPair(localized("Harmonic %d", harmonic), generatorKey::harmonic(1, harmonic),
                generatorKey::harmonic(2, harmonic));
}

void ZVComplexController::preparePreview()
{
    setPlayerWithSource(generator_);
}

void ZVComplexController::updateSettings()
{
    generator_->setSettings(settings());
}

std::unique_ptr<ZVEffectController> trimSilenceController()
{
    auto dialog = std::make_unique<ZVEffectController>("Trim Silence", "", TrimSettings().dictionary());
    SettingsForm& form = dialog->form();
    form.addCheckBox(TrimSettings::totalSilenceKey, "Only total silence");
    form.enableWhen(
        form.addNumber(TrimSettings::levelKey, "Silence below",
                       {.minimum = -140, .maximum = 0, .decimals = 1, .unit = "dB"}),
        [values = &dialog->values()] { return !values->value(TrimSettings::totalSilenceKey).toBool(); });
    form.addCheckBox(TrimSettings::trimStartKey, "Trim the start");
    form.enableWhen(
        form.addNumber(TrimSettings::leftoverStartKey, "Keep at the start", {.maximum = 10000, .unit = "ms"}),
        TrimSettings::trimStartKey);
    form.addCheckBox(TrimSettings::trimEndKey, "Trim the end");
    form.enableWhen(
        form.addNumber(TrimSettings::leftoverEndKey, "Keep at the end", {.maximum = 10000, .unit = "ms"}),
        TrimSettings::trimEndKey);
    widenForTitle(*dialog);
    return dialog;
}
