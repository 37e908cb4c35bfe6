#include "app/effects/EffectPlugs.h"

#include "app/effects/BatchActions.h"
#include "app/effects/Echo.h"
#include "app/effects/EffectDialogs.h"
#include "app/effects/Fades.h"
#include "app/effects/Levels.h"
#include "app/effects/PlugCommands.h"
#include "app/effects/Repair.h"
#include "app/effects/Reverse.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/model/TrackEdit.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QMenu>

namespace {

constexpr auto trimSettingsKey = "ZVTrimSettings";
/// The symmetric fade and the loop crossfade share their length.
constexpr auto symmetricFadeSettingsKey = "ZVSymmetricFadeSettings";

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
constexpr RepeatableAction<> reverseAgain{"class:ZVReverseEffect", "reverseFront"};
constexpr RepeatableAction<> interpolateAgain{"class:ZVRepairController", "interpolate:"};

// The commands that only these plugs offer.
constexpr Command amplifyCommand{"amplify", "Amplify...", "Ctrl+Shift+A"};
constexpr Command normalizeCommand{"normalize", "Normalize..."};
constexpr Command echoCommand{"echo", "Echo..."};
constexpr Command reverseCommand{"reverse", "Reverse"};
constexpr Command symmetricFadeCommand{"symmetricFade", "Symmetric Fade..."};
constexpr Command leftTransitionCommand{"leftTransition", "Crossfade to the Left"};
constexpr Command rightTransitionCommand{"rightTransition", "Crossfade to the Right"};
constexpr Command crossfadeCommand{"crossfade", "Crossfade..."};
constexpr Command loopCrossfadeCommand{"loopCrossfade", "Loop Crossfade..."};
constexpr Command rampCommand{"ramp", "Ramp..."};
constexpr Command trimSilenceCommand{"trimSilence", "Trim Silence..."};

// Levels and echo

void amplifyWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Amplify"),
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     amplifyTrack(track, selection, settings, task);
                 });
    remember(ZVAmplifyAction().nameWithSettings(settings), amplifyAgain.with(settings));
}

void normalizeFrontWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Normalize"),
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     normalizeTrack(track, selection, settings, task);
                 });
    remember(ZVNormalizeAction().nameWithSettings(settings), normalizeAgain.with(settings));
}

void echoWithSettings(const QVariantMap& settings)
{
    onFrontTrack(applyingName("Apply echo"),
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     echoTrack(track, selection, settings, task);
                 });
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
                 [=](ZVTrack& front, const ZVSoundSelection& selection, ZVProcessing& task) {
                     fadeTrack(front, selection, direction, task, {}, frames);
                 });
}

void symmetricFadeForSettings(const QVariantMap& settings)
{
    fadeFront(FadeDirection::Both, settings.value(fadingTimeKey, 0.2).toDouble());
    remember(localized("Symmetric Fade"), symmetricFadeAgain.with(settings));
}

void transition(bool toTheLeft)
{
    onFrontTrack(localized("Apply transition"),
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     transitionTrack(track, selection, toTheLeft, task);
                 });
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
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     loopCrossfadeTrack(track, selection, seconds, task);
                 });
    remember(localized("Loop Crossfade"), loopCrossfadeAgain.with(seconds));
}

void applyFadingForSettings(const QVariantMap& settings)
{
    onFrontTrack(localized("Apply fading"),
                 [=](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     rampTrack(track, selection, settings, task);
                 });
    remember(localized("Ramp"), rampAgain.with(settings));
}

CommandState canCrossfade()
{
    const SoundPtr sound = korvane().frontSound();
    return sound && sound->length() >= 101 && sound->selection().isEmpty();
}

// Filters

// Reverse and repair

void reverseFront()
{
    onFrontTrack(applyingName("Reverse sound"),
                 [](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     reverseTrack(track, selection, task);
                 });
    remember(localized("Reverse"), reverseAgain.with());
}

} // namespace

void interpolateFront(unsigned channelChoice)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track || track->sound().selection().isEmpty())
        return;
    onFrontTrack(localized("Interpolate"), [channelChoice](ZVTrack& front, const ZVSoundSelection& selection,
                                                           ZVProcessing& task) {
        const SoundData sound = front.sound().data();
        ZVSoundSelection range = selection.clampedTo(sound.length());
        const double rate = sound.quality().rate;
        const double seconds = double(range.length()) / rate;
        if (sound.quality().channels > 2)
            throw ZVError(localized("Only sounds of one or two channels can be interpolated."));
        if (seconds > 0.2)
            throw ZVError(localized("Korvane Tarn cannot interpolate more than 0.2 seconds of sound."));
        if (4 * seconds + 700 / rate > double(sound.length()) / rate)
            throw ZVError(localized("The sound is too short."));

        TrackEdit edit(front.shared_from_this(), range, task);
        edit.setSmartEditLength(0);
        const SoundData repair = interpolate(edit.data(), range, channelChoice);
        range.setAllChannels();
        edit.replace(range, repair);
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
                     [=](ZVTrack& track, const ZVSoundSelection&, ZVProcessing& task) {
                         trimSilence(track, settings, task);
                     });
    });
}

// Generators

} // namespace

void loadNormalizePlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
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
    if (!firstTime(loaded))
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
    addItem(menu, command::fadeIn, fadeIn, hasFrontSelection);
    addItem(menu, command::fadeOut, fadeOut, hasFrontSelection);
    addItem(
        menu, symmetricFadeCommand,
        [] {
            runOverFront<ZVEffectController>(
                fadingTimeController("Symmetric Fade", symmetricFadeSettingsKey),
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
                    crossfadeWithDuration(dialog.settings().value(fadingTimeKey).toDouble());
                });
        },
        canCrossfade);
    addItem(menu, loopCrossfadeCommand, [] {
        runOverFront<ZVEffectController>(fadingTimeController("Loop Crossfade", symmetricFadeSettingsKey),
                                         [](const ZVEffectController& dialog) {
                                             applyCrossfadeToFront(
                                                 dialog.settings().value(fadingTimeKey).toDouble());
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

void loadReversePlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    addItem(MenuPlace::Effects, reverseCommand, reverseFront);
    reverseAgain.handle(reverseFront, hasFrontSamples);
    ZVBatchActionManager::sharedInstance().registerAction<ZVReverseAction>();
}

void loadRepairPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    addItem(
        MenuPlace::Repair, command::interpolate, [] { interpolateFront(); }, canInterpolate);
    // The silence is looked for in the samples, which clips would part.
    addItem(MenuPlace::Repair, trimSilenceCommand, trimSilenceOfFront, [] {
        const TrackPtr track = korvane().frontTrack();
        return hasFrontSamples() && track && track->gaps().isEmpty();
    });
    interpolateAgain.handle([] { interpolateFront(); }, [] { return canInterpolate().enabled; });
    // The window's keys also reach longer selections, which are refused with a message. Bit 0 of the
    // channel choice is the first channel, bit 1 the second.
    handleCommand(
        qApp, command::repairSelection, [] { interpolateFront(); }, hasFrontSelection);
    handleCommand(
        qApp, command::repairFirstChannel, [] { interpolateFront(1); }, hasFrontSelection);
    handleCommand(
        qApp, command::repairSecondChannel, [] { interpolateFront(2); }, hasFrontSelection);
}

void loadEffectActions()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    ZVBatchActionManager::sharedInstance()
        .registerAction<ZVSetSelectionAction>()
        .registerAction<ZVTrimSilence>();
}
