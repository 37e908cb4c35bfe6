#include "app/effects/EffectPlugs.h"

#include "app/effects/Denoising.h"
#include "app/effects/EffectDialogs.h"
#include "app/effects/Equalizers.h"
#include "app/effects/PlugCommands.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVTrack.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/ui/EffectTasks.h"

#include <QMenu>

namespace {

constexpr RepeatableAction<QVariantMap> equalizerAgain{"class:ZVEqualizerPlug", "applyEqualizer:"};
constexpr RepeatableAction<QString, int> riaaAgain{"class:ZVEqualizerPlug", "applyFilterWithName:tag:"};
constexpr RepeatableAction<QVariantMap> lpFilterAgain{"class:ZVEqualizerPlug", "applyLpFilter:"};
constexpr RepeatableAction<QVariantMap> frequencyBandAgain{"class:ZVDenoisingPlug",
                                                           "suppressfrequencyBandWithSettings:"};
constexpr RepeatableAction<> dcOffsetAgain{"class:ZVDenoisingPlug", "suppressDCOffset:"};
constexpr RepeatableAction<QVariantMap> whiteNoiseAgain{"class:ZVDenoisingPlug",
                                                        "suppressWhiteNoiseWithSettings:"};

constexpr Command equalizerCommands[] = {{"equalizer3", "3-Band Equalizer..."},
                                         {"equalizer5", "5-Band Equalizer..."},
                                         {"equalizer10", "10-Band Equalizer..."}};
constexpr Command riaaCommands[] = {{"riaaPlayback", "RIAA Playback"},
                                    {"riaaRecording", "RIAA Recording"},
                                    {"riaaPlaybackRollOff", "RIAA Playback with Roll-Off"},
                                    {"riaaRecordingRollOff", "RIAA Recording with Roll-Off"}};
constexpr Command frequencyBandCommand{"suppressFrequencyBand", "Suppress Frequency Band..."};
constexpr Command dcOffsetCommand{"suppressDCOffset", "Suppress DC Offset"};
constexpr Command whiteNoiseCommand{"suppressWhiteNoise", "Suppress White Noise..."};
constexpr Command sampleNoiseCommand{"sampleNoise", "Sample Noise"};
constexpr Command suppressNoiseCommand{"suppressNoise", "Suppress Sampled Noise"};

void applyEqualizer(const QVariantMap& settings)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    const int bands = settings.value("bands", 3).toInt();
    const auto filter = std::make_shared<CEquFilter>();
    filter->SetFilter(CEquPreset::fromSettings(EqualizerLayout::forBands(bands), settings)
                          .CreateFilter(track->sound().quality().rate));
    applyFilter(filter, track);
    remember(localized("%d-Band Equalizer", bands), equalizerAgain.with(settings));
}

void applyFilterWithName(const QString& name, int tag)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track || tag < 0 || tag >= std::ssize(riaaCurves))
        return;
    applyFilter(std::make_shared<CRIAAFilter>(track->sound().quality().rate, riaaCurves[tag], name), track);
    remember(name, riaaAgain.with(name, tag));
}

void applyLpFilter(const QVariantMap& settings)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    CLPPreset preset(settings.value("lobass").toFloat(), settings.value("bass").toFloat(),
                     settings.value("high").toFloat(), "test");
    preset.SetRIAA(settings.value("riaa").toBool());
    const auto filter = std::make_shared<CLPFilter>();
    filter->SetFilter(preset.CreateFilter(track->sound().quality().rate));
    applyFilter(filter, track);
    remember(localized("LP / 78rpm Equalizer"), lpFilterAgain.with(settings));
}

void suppressFrequencyBandWithSettings(const QVariantMap& settings)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    applyFilter(frequencyBandFilter(settings, track->sound().quality().rate), track);
    remember(localized("Suppress Frequency Band"), frequencyBandAgain.with(settings));
}

void suppressDCOffset()
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    applyFilter(std::make_shared<CLowFilter>(), track);
    remember(localized("Suppress DC Offset"), dcOffsetAgain.with());
}

void suppressWhiteNoiseWithSettings(const QVariantMap& settings)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    applyFilter(wienerFilter(whiteNoiseProfile(settings)), track);
    remember(localized("Suppress White Noise"), whiteNoiseAgain.with(settings));
}

void sampleNoise()
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    const auto filter = std::make_shared<CConstructFilter>(denoisingWidth());
    applyFilter(filter, track, [filter](TaskOutcome) { filter->SetProcessing(false); });
}

void suppressNoise()
{
    if (const TrackPtr track = korvane().frontTrack())
        applyFilter(wienerFilter(NoiseProfile::shared().get()), track);
}

} // namespace

void loadEqualizerPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    QMenu* menu = korvane().createSubmenu(MenuPlace::Effects, localized("Equalizers"));
    for (const int bands : {3, 5, 10}) {
        const auto& command = equalizerCommands[bands == 3 ? 0 : bands == 5 ? 1 : 2];
        addItem(menu, command, [bands] {
            runOverFront<ZVEqualizerController>(std::make_unique<ZVEqualizerController>(bands),
                                                [bands](const ZVEqualizerController& dialog) {
                                                    QVariantMap settings = dialog.settings();
                                                    settings["bands"] = bands;
                                                    settings["index"] = bands == 3 ? 0 : bands == 5 ? 1 : 2;
                                                    applyEqualizer(settings);
                                                });
        });
    }
    if (menu)
        menu->addSeparator();
    for (int tag = 0; tag < std::ssize(riaaCommands); ++tag) {
        const Command& command = riaaCommands[tag];
        addItem(menu, command, [tag, title = command.title] { applyFilterWithName(localized(title), tag); });
    }
    equalizerAgain.handle(applyEqualizer, hasFrontSamples);
    riaaAgain.handle(applyFilterWithName, hasFrontSamples);
    lpFilterAgain.handle(applyLpFilter, hasFrontSamples);
}

void loadDenoisingPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    QMenu* menu = korvane().createSubmenu(MenuPlace::Repair, localized("Denoising"));
    addItem(menu, frequencyBandCommand, [] {
        runOverFront<ZVFrequencyBandController>(
            std::make_unique<ZVFrequencyBandController>(),
            [](const auto& dialog) { suppressFrequencyBandWithSettings(dialog.settings()); });
    });
    addItem(menu, dcOffsetCommand, suppressDCOffset);
    addItem(menu, whiteNoiseCommand, [] {
        runOverFront<ZVWhiteNoiseController>(
            std::make_unique<ZVWhiteNoiseController>(),
            [](const auto& dialog) { suppressWhiteNoiseWithSettings(dialog.settings()); });
    });
    if (menu)
        menu->addSeparator();
    addItem(menu, sampleNoiseCommand, sampleNoise);
    addItem(menu, suppressNoiseCommand, suppressNoise,
            [] { return hasFrontSamples() && NoiseProfile::shared().measured(); });
    frequencyBandAgain.handle(suppressFrequencyBandWithSettings, hasFrontSamples);
    dcOffsetAgain.handle(suppressDCOffset, hasFrontSamples);
    whiteNoiseAgain.handle(suppressWhiteNoiseWithSettings, hasFrontSamples);
}
