#include "app/effects/EffectPlugs.h"

#include "app/effects/BatchActions.h"
#include "app/effects/Denoising.h"
#include "app/effects/Echo.h"
#include "app/effects/EffectDialogs.h"
#include "app/effects/Equalizers.h"
#include "app/effects/Fades.h"
#include "app/effects/Generators.h"
#include "app/effects/Levels.h"
#include "app/effects/Repair.h"
#include "app/effects/Reverse.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/model/TrackEdit.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/ui/EffectTasks.h"
#include "framework/ui/ZVActionController.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QMenu>

namespace {

constexpr auto trimSettingsKey = "ZVTrimSettings";

// What can be repeated, and what is recorded for it.
constexpr RepeatableAction<QVariantMap> amplifyAgain{"class:ZVAmplifyAction", "amplifyWithSettings:"};
constexpr RepeatableAction<QVariantMap> normalizeAgain{"class:ZVNormalizePlug",
                                                       "normalizeFrontWithSettings:"};
constexpr RepeatableAction<QVariantMap> echoAgain{"class:ZVEchoAction", "echoWithSettings:"};
constexpr RepeatableAction<> fadeInAgain{"class:ZVFadingsPlug", "fadeIn:"};
constexpr RepeatableAction<> fadeOutAgain{"class:ZVFadingsPlug", "fadeOut:"};
constexpr RepeatableAction<QVariantMap> symmetricFadeAgain{"class:ZVFadingsPlug",
                                                           "symmetricFadeForSettings:"};
constexpr RepeatableAction<bool> transitionAgain{"class:ZVFadingsPlug", "transition:"};
constexpr RepeatableAction<double> crossfadeAgain{"class:ZVFadingsPlug", "crossfadeWithDuration:"};
constexpr RepeatableAction<double> loopCrossfadeAgain{"class:ZVFadingsPlug", "applyCrossfadeToFront:"};
constexpr RepeatableAction<QVariantMap> rampAgain{"class:ZVFadingsPlug", "applyFadingForSettings:"};
constexpr RepeatableAction<QVariantMap> equalizerAgain{"class:ZVEqualizerPlug", "applyEqualizer:"};
constexpr RepeatableAction<QString, int> riaaAgain{"class:ZVEqualizerPlug", "applyFilterWithName:tag:"};
constexpr RepeatableAction<QVariantMap> lpFilterAgain{"class:ZVEqualizerPlug", "applyLpFilter:"};
constexpr RepeatableAction<> reverseAgain{"class:ZVReverseEffect", "reverseFront"};
constexpr RepeatableAction<QVariantMap> frequencyBandAgain{"class:ZVDenoisingPlug",
                                                           "suppressfrequencyBandWithSettings:"};
constexpr RepeatableAction<> dcOffsetAgain{"class:ZVDenoisingPlug", "suppressDCOffset:"};
constexpr RepeatableAction<QVariantMap> whiteNoiseAgain{"class:ZVDenoisingPlug",
                                                        "suppressWhiteNoiseWithSettings:"};
constexpr RepeatableAction<> interpolateAgain{"class:ZVRepairController", "interpolate:"};
constexpr RepeatableAction<QString, QVariantMap, QString> generatorAgain{"class:ZVGeneratorPlug",
                                                                         "applyGenerator:settings:taskName:"};
constexpr RepeatableAction<QVariantMap> silenceAgain{"class:ZVGeneratorPlug", "applySilenceToFront:"};

// The commands that only these plugs offer.
constexpr Command amplifyCommand{"amplify", "Amplify...", "Ctrl+Shift+A"};
constexpr Command normalizeCommand{"normalize", "Normalize..."};
constexpr Command echoCommand{"echo", "Echo..."};
constexpr Command reverseCommand{"reverse", "Reverse"};
constexpr Command fadeInCommand{"fadeIn", "Fade In", "", "fade-in"};
constexpr Command fadeOutCommand{"fadeOut", "Fade Out", "", "fade-out"};
constexpr Command symmetricFadeCommand{"symmetricFade", "Symmetric Fade..."};
constexpr Command leftTransitionCommand{"leftTransition", "Crossfade to the Left"};
constexpr Command rightTransitionCommand{"rightTransition", "Crossfade to the Right"};
constexpr Command crossfadeCommand{"crossfade", "Crossfade..."};
constexpr Command loopCrossfadeCommand{"loopCrossfade", "Loop Crossfade..."};
constexpr Command rampCommand{"ramp", "Ramp..."};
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
constexpr Command interpolateCommand{"interpolate", "Interpolate"};
constexpr Command trimSilenceCommand{"trimSilence", "Trim Silence..."};
constexpr Command simpleWaveformCommand{"waveform", "Simple Waveform..."};
constexpr Command complexWaveformCommand{"complexWaveform", "Complex Waveform..."};
constexpr Command whiteNoiseGeneratorCommand{"whiteNoise", "White Noise..."};
constexpr Command pinkNoiseCommand{"pinkNoise", "Pink Noise..."};
constexpr Command brownNoiseCommand{"brownNoise", "Brown Noise..."};
constexpr Command generateSilenceCommand{"generateSilence", "Generate Silence..."};

ZVKorvaneController& korvane()
{
    return ZVKorvaneController::sharedInstance();
}

bool hasFrontSelection()
{
    const SoundPtr sound = korvane().frontSound();
    return sound && !sound->selection().isEmpty();
}

void remember(const QString& name, const ZVInvocationContainer& invocation)
{
    ZVActionController::sharedInstance().setAction(name, invocation);
}

using TrackWork = std::function<void(ZVTrack&, ZVProcessing&)>;

/// Works on the front track of this moment as a task over its window; without one, does nothing.
void onFrontTrack(const QString& taskName, TrackWork work)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    runTask(taskName, track->window(),
            [track, work = std::move(work)](ZVProcessing& task) { work(*track, task); });
}

QString applyingName(const char* effect)
{
    return localized("Apply effect '%@'", localized(effect));
}

/// Runs the dialog over the front track, which it previews, and hands it on when it is confirmed.
template <typename Dialog>
void runOverFront(std::unique_ptr<Dialog> dialog, std::function<void(const Dialog&)> onOK)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    dialog->setTrack(track);
    presentDialog(std::move(dialog), track->window(),
                  [onOK = std::move(onOK)](const Dialog& confirmed) { onOK(confirmed); });
}

/// An item of the menu, or of a submenu if there is one.
void addItem(QMenu* menu, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate = hasFrontSamples)
{
    handleCommand(qApp, command, std::move(perform), std::move(validate));
    if (menu)
        addCommand(menu, command);
}

void addItem(MenuPlace place, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate = hasFrontSamples)
{
    korvane().createMenuItem(place, command, std::move(perform), std::move(validate));
}

// Levels and echo

void amplifyWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Amplify"),
                 [=](ZVTrack& track, ZVProcessing& task) { amplifyTrack(track, settings, task); });
    remember(ZVAmplifyAction().nameWithSettings(settings), amplifyAgain.with(settings));
}

void normalizeFrontWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Normalize"),
                 [=](ZVTrack& track, ZVProcessing& task) { normalizeTrack(track, settings, task); });
    remember(ZVNormalizeAction().nameWithSettings(settings), normalizeAgain.with(settings));
}

void echoWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Apply echo"),
                 [=](ZVTrack& track, ZVProcessing& task) { echoTrack(track, settings, task); });
    remember(localized("Echo"), echoAgain.with(settings));
}

// Fades

void fadeFront(FadeDirection direction, std::optional<double> seconds = {})
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    const Frame frames = seconds ? Frame(*seconds * track->sound().quality().rate) : 0;
    onFrontTrack(localized("Apply fading"),
                 [=](ZVTrack& front, ZVProcessing& task) { fadeTrack(front, direction, task, {}, frames); });
}

void symmetricFadeForSettings(const QVariantMap& settings)
{
    fadeFront(FadeDirection::Both, settings.value("duration", 0.2).toDouble());
    remember(localized("Symmetric Fade"), symmetricFadeAgain.with(settings));
}

void transition(bool toTheLeft)
{
    onFrontTrack(localized("Apply transition"),
                 [=](ZVTrack& track, ZVProcessing& task) { transitionTrack(track, toTheLeft, task); });
    remember(localized(toTheLeft ? "Crossfade to the Left" : "Crossfade to the Right"),
             transitionAgain.with(toTheLeft));
}

void crossfadeWithDuration(double seconds)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    track->sound().setSelection(crossfadeSelection(*track, seconds));
    remember(localized("Crossfade"), crossfadeAgain.with(seconds));
    transition(true);
}

void applyCrossfadeToFront(double seconds)
{
    onFrontTrack(localized("Apply crossfade"),
                 [=](ZVTrack& track, ZVProcessing& task) { loopCrossfadeTrack(track, seconds, task); });
    remember(localized("Loop Crossfade"), loopCrossfadeAgain.with(seconds));
}

void applyFadingForSettings(const QVariantMap& settings)
{
    onFrontTrack(localized("Apply fading"),
                 [=](ZVTrack& track, ZVProcessing& task) { rampTrack(track, settings, task); });
    remember(localized("Ramp"), rampAgain.with(settings));
}

CommandState canCrossfade()
{
    const SoundPtr sound = korvane().frontSound();
    return sound && sound->length() >= 101 && sound->selection().isEmpty();
}

// Filters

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

// Reverse and repair

void reverseFront()
{
    onFrontTrack(applyingName("Reverse sound"),
                 [](ZVTrack& track, ZVProcessing& task) { reverseTrack(track, task); });
    remember(localized("Reverse"), reverseAgain.with());
}

} // namespace

void interpolateFront(unsigned channelChoice)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track || track->sound().selection().isEmpty())
        return;
    onFrontTrack(localized("Interpolate"), [channelChoice](ZVTrack& front, ZVProcessing& task) {
        const SoundData sound = front.sound().data();
        ZVSoundSelection selection = front.sound().selection().clampedTo(sound.length());
        const double rate = sound.quality().rate;
        const double seconds = double(selection.length()) / rate;
        if (sound.quality().channels > 2)
            throw ZVError(localized("Only sounds of one or two channels can be interpolated."));
        if (seconds > 0.2)
            throw ZVError(localized("Korvane Tarn cannot interpolate more than 0.2 seconds of sound."));
        if (4 * seconds + 700 / rate > double(sound.length()) / rate)
            throw ZVError(localized("The sound is too short."));

        TrackEdit edit(front.shared_from_this(), selection, task);
        edit.setSmartEditLength(0);
        const SoundData repair = interpolate(edit.data(), selection, channelChoice);
        selection.setAllChannels();
        edit.replace(selection, repair);
        edit.commit(localized("Interpolate"));
    });
    remember(localized("Interpolate"), interpolateAgain.with());
}

namespace {

CommandState canInterpolate()
{
    const SoundPtr sound = korvane().frontSound();
    if (!sound)
        return false;
    const double seconds = double(sound->selection().length()) / sound->quality().rate;
    return seconds > 0 && seconds < 0.1999;
}

void trimSilenceOfFront()
{
    auto dialog = trimSilenceController();
    if (const QVariantMap stored = defaults().value(trimSettingsKey).toMap(); !stored.isEmpty())
        dialog->doSetSettings(TrimSettings::from(stored).dictionary());
    runOverFront<ZVEffectController>(std::move(dialog), [](const ZVEffectController& confirmed) {
        const TrimSettings settings = TrimSettings::from(confirmed.settings());
        defaults().setValue(trimSettingsKey, settings.dictionary());
        onFrontTrack(localized("Trim Silence"),
                     [=](ZVTrack& track, ZVProcessing& task) { trimSilence(track, settings, task); });
    });
}

// Generators

std::shared_ptr<ZVSoundGenerator> generatorNamed(const QString& name)
{
    if (name == "ZVWaveGenerator")
        return std::make_shared<ZVWaveGenerator>();
    if (name == "ZVComplexWaveGenerator")
        return std::make_shared<ZVComplexWaveGenerator>();
    if (name == "ZVWhiteGenerator")
        return std::make_shared<ZVWhiteGenerator>();
    if (name == "ZVPinkGenerator")
        return std::make_shared<ZVPinkGenerator>();
    if (name == "ZVBrownGenerator")
        return std::make_shared<ZVBrownGenerator>();
    return nullptr;
}

/// Puts generated material of that many frames, or those that the selection and its margins take, in
/// place of the selection.
void generateIntoFront(const QString& taskName, const QString& undoName,
                       std::function<SoundData(const ZVTrack&, ZVProcessing&)> make)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    runTask(taskName, track->window(), [=, range = track->sound().selection()](ZVProcessing& task) {
        const SoundData material = make(*track, task);
        track->safeSwapWith(range, material, task, undoName, track->standardOptions());
    });
}

/// The selection and the margins that the smart edits take of the material at each end.
Frame selectedLength(const ZVTrack& track)
{
    return track.sound().selection().length() + 2 * track.smartEditLength();
}

void applyGenerator(const QString& className, const QVariantMap& settings, const QString& taskName)
{
    const TrackPtr track = korvane().frontTrack();
    const auto generator = generatorNamed(className);
    if (!track || !generator)
        return;
    // As many channels as the track, so that each holds the level that the settings ask for.
    generator->setRate(track->sound().quality().rate);
    generator->setNumChans(track->sound().quality().channels);
    generator->setSettings(settings);
    if (settings.value("dursel").toBool())
        generator->setLength(selectedLength(*track));
    generateIntoFront(taskName, localized("Generator"),
                      [generator](const ZVTrack& front, ZVProcessing& task) {
                          return SoundData::fromSource(generator, front.sound().quality(), task);
                      });
    remember(taskName, generatorAgain.with(className, settings, taskName));
}

void applySilenceToFront(const QVariantMap& settings)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    const float rate = track->sound().quality().rate;
    const Frame length =
        settings.value("dursel", true).toBool()
            ? selectedLength(*track)
            : Frame(settings.value("duration", 1).toDouble() * rate) + 2 * track->smartEditLength();
    const QString name = localized("Generate Silence");
    generateIntoFront(name, name, [length](const ZVTrack& front, ZVProcessing&) {
        return SoundData(front.sound().quality(), length);
    });
    remember(name, silenceAgain.with(settings));
}

void runGeneratorDialog(std::unique_ptr<ZVEffectController> dialog, const QString& className,
                        const char* taskName)
{
    runOverFront<ZVEffectController>(std::move(dialog), [=](const ZVEffectController& confirmed) {
        applyGenerator(className, confirmed.settings(), localized(taskName));
    });
}

} // namespace

void loadNormalizePlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    addItem(MenuPlace::Effects, amplifyCommand, [] {
        runOverFront<ZVAmplifyController>(std::make_unique<ZVAmplifyController>(),
                                          [](const auto& dialog) { amplifyWithSettings(dialog.settings()); });
    });
    addItem(MenuPlace::Effects, normalizeCommand, [] {
        runOverFront<ZVNormalizeController>(
            std::make_unique<ZVNormalizeController>(),
            [](const auto& dialog) { normalizeFrontWithSettings(dialog.settings()); });
    });
    addItem(MenuPlace::Effects, echoCommand, [] {
        runOverFront<ZVEchoController>(std::make_unique<ZVEchoController>(),
                                       [](const auto& dialog) { echoWithSettings(dialog.settings()); });
    });
    amplifyAgain.handle(amplifyWithSettings, hasFrontSamples);
    normalizeAgain.handle(normalizeFrontWithSettings, hasFrontSamples);
    echoAgain.handle(echoWithSettings, hasFrontSamples);
    ZVBatchActionManager::sharedInstance()
        .registerAction<ZVAmplifyAction>()
        .registerAction<ZVNormalizeAction>()
        .registerAction<ZVEchoAction>();
}

void loadFadingsPlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    QMenu* menu = korvane().createSubmenu(MenuPlace::Effects, localized("Fading"));
    const auto fadeIn = [] {
        fadeFront(FadeDirection::In);
        remember(localized("Fade In"), fadeInAgain.with());
    };
    const auto fadeOut = [] {
        fadeFront(FadeDirection::Out);
        remember(localized("Fade Out"), fadeOutAgain.with());
    };
    addItem(menu, fadeInCommand, fadeIn, hasFrontSelection);
    addItem(menu, fadeOutCommand, fadeOut, hasFrontSelection);
    addItem(
        menu, symmetricFadeCommand,
        [] {
            runOverFront<ZVEffectController>(
                fadingTimeController("Symmetric Fade", "ZVSymmetricFadeSettings"),
                [](const ZVEffectController& dialog) { symmetricFadeForSettings(dialog.settings()); });
        },
        hasFrontSelection);
    if (menu)
        menu->addSeparator();
    addItem(
        menu, leftTransitionCommand, [] { transition(true); }, hasFrontSelection);
    addItem(
        menu, rightTransitionCommand, [] { transition(false); }, hasFrontSelection);
    addItem(
        menu, crossfadeCommand,
        [] {
            runOverFront<ZVEffectController>(
                fadingTimeController("Crossfade", "ZVXFadeSettings"), [](const ZVEffectController& dialog) {
                    crossfadeWithDuration(dialog.settings().value("duration").toDouble());
                });
        },
        canCrossfade);
    addItem(menu, loopCrossfadeCommand, [] {
        runOverFront<ZVEffectController>(fadingTimeController("Loop Crossfade", "ZVSymmetricFadeSettings"),
                                         [](const ZVEffectController& dialog) {
                                             applyCrossfadeToFront(
                                                 dialog.settings().value("duration").toDouble());
                                         });
    });
    if (menu)
        menu->addSeparator();
    addItem(menu, rampCommand, [] {
        runOverFront<ZVEffectController>(rampController(), [](const ZVEffectController& dialog) {
            applyFadingForSettings(dialog.settings());
        });
    });

    fadeInAgain.handle(fadeIn, hasFrontSelection);
    fadeOutAgain.handle(fadeOut, hasFrontSelection);
    symmetricFadeAgain.handle(symmetricFadeForSettings, hasFrontSelection);
    transitionAgain.handle(transition, hasFrontSelection);
    crossfadeAgain.handle(crossfadeWithDuration, [] { return canCrossfade().enabled; });
    loopCrossfadeAgain.handle(applyCrossfadeToFront, hasFrontSamples);
    rampAgain.handle(applyFadingForSettings, hasFrontSamples);
    ZVBatchActionManager::sharedInstance().registerAction<ZVFadingsAction>();
}

void loadEqualizerPlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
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

void loadReversePlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    addItem(MenuPlace::Effects, reverseCommand, reverseFront);
    reverseAgain.handle(reverseFront, hasFrontSamples);
    ZVBatchActionManager::sharedInstance().registerAction<ZVReverseAction>();
}

void loadDenoisingPlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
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

void loadRepairPlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    addItem(
        MenuPlace::Repair, interpolateCommand, [] { interpolateFront(); }, canInterpolate);
    addItem(MenuPlace::Repair, trimSilenceCommand, trimSilenceOfFront);
    interpolateAgain.handle([] { interpolateFront(); }, [] { return canInterpolate().enabled; });
}

void loadGeneratorPlug()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    const auto hasFrontSound = [] { return bool(korvane().frontSound()); };
    QMenu* menu = korvane().createSubmenu(MenuPlace::Generators, localized("Generators"));
    addItem(
        menu, simpleWaveformCommand,
        [] {
            runGeneratorDialog(std::make_unique<ZVSimpleWaveController>(), "ZVWaveGenerator",
                               "Generate Simple Waveform");
        },
        hasFrontSound);
    addItem(
        menu, complexWaveformCommand,
        [] {
            runGeneratorDialog(std::make_unique<ZVComplexController>(), "ZVComplexWaveGenerator",
                               "Generate Complex Waveform");
        },
        hasFrontSound);
    if (menu)
        menu->addSeparator();
    const struct {
        const Command& command;
        const char* title;
        const char* settingsName;
        const char* className;
        const char* taskName;
    } noises[] = {
        {whiteNoiseGeneratorCommand, "White Noise", "ZVWhiteNoiseGenerator", "ZVWhiteGenerator",
         "Generate White Noise"},
        {pinkNoiseCommand, "Pink Noise", "ZVPinkNoiseGenerator", "ZVPinkGenerator", "Generate Pink Noise"},
        {brownNoiseCommand, "Brown Noise", "ZVBrownNoiseGenerator", "ZVBrownGenerator",
         "Generate Brown Noise"},
    };
    for (const auto& noise : noises) {
        addItem(
            menu, noise.command,
            [noise] {
                runGeneratorDialog(noiseController(noise.title, noise.settingsName), noise.className,
                                   noise.taskName);
            },
            hasFrontSound);
    }
    addItem(
        MenuPlace::Generators, generateSilenceCommand,
        [] {
            runOverFront<ZVEffectController>(silenceController(), [](const ZVEffectController& dialog) {
                applySilenceToFront(dialog.settings());
            });
        },
        hasFrontSound);
    generatorAgain.handle(applyGenerator, hasFrontSound);
    silenceAgain.handle(applySilenceToFront, hasFrontSound);
}

void loadEffectActions()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    ZVBatchActionManager::sharedInstance()
        .registerAction<ZVSetSelectionAction>()
        .registerAction<ZVTrimSilence>();
}
