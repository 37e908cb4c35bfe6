#include "app/effects/EffectPlugs.h"

#include "app/effects/EffectDialogs.h"
#include "app/effects/Generators.h"
#include "app/effects/PlugCommands.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVTrack.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/tasks/RunTask.h"

#include <QMenu>

namespace {

constexpr RepeatableAction<QString, QVariantMap, QString> generatorAgain{"class:ZVGeneratorPlug",
                                                                         "applyGenerator:settings:taskName:"};
constexpr RepeatableAction<QVariantMap> silenceAgain{"class:ZVGeneratorPlug", "applySilenceToFront:"};

constexpr Command simpleWaveformCommand{"waveform", "Simple Waveform..."};
constexpr Command complexWaveformCommand{"complexWaveform", "Complex Waveform..."};
constexpr Command whiteNoiseGeneratorCommand{"whiteNoise", "White Noise..."};
constexpr Command pinkNoiseCommand{"pinkNoise", "Pink Noise..."};
constexpr Command brownNoiseCommand{"brownNoise", "Brown Noise..."};
constexpr Command generateSilenceCommand{"generateSilence", "Generate Silence..."};

// The generators by the names under which a repeated generation records them.
constexpr auto waveGeneratorName = "ZVWaveGenerator";
constexpr auto complexWaveGeneratorName = "ZVComplexWaveGenerator";
constexpr auto whiteGeneratorName = "ZVWhiteGenerator";
constexpr auto pinkGeneratorName = "ZVPinkGenerator";
constexpr auto brownGeneratorName = "ZVBrownGenerator";

std::shared_ptr<ZVSoundGenerator> generatorNamed(const QString& name)
{
    if (name == waveGeneratorName)
        return std::make_shared<ZVWaveGenerator>();
    if (name == complexWaveGeneratorName)
        return std::make_shared<ZVComplexWaveGenerator>();
    if (name == whiteGeneratorName)
        return std::make_shared<ZVWhiteGenerator>();
    if (name == pinkGeneratorName)
        return std::make_shared<ZVPinkGenerator>();
    if (name == brownGeneratorName)
        return std::make_shared<ZVBrownGenerator>();
    return nullptr;
}

/// Puts generated material of that many frames, or those that the selection and its margins take, in
/// place of the selection.
void generateIntoFront(const QString& taskName, const QString& undoName,
                       const std::function<SoundData(const ZVTrack&, ZVProcessing&)>& make)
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

/// Whether the generated sound takes the selection's length: a caret has none, so the duration given
/// holds then, rather than an edit that adds nothing.
bool lastsAsTheSelection(const QVariantMap& settings, bool byDefault, const ZVTrack& track)
{
    return settings.value(generatorKey::wholeSelection, byDefault).toBool()
           && !track.sound().selection().isEmpty();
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
    generator->setLeadIn(track->smartEditLength());
    generator->setSettings(settings);
    if (lastsAsTheSelection(settings, false, *track))
        generator->setLength(selectedLength(*track));
    else // As with silence, the margins that the smart edits blend away come on top of the duration.
        generator->setLength(generator->approximateFrames() + 2 * track->smartEditLength());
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
    const Frame length = lastsAsTheSelection(settings, true, *track)
                             ? selectedLength(*track)
                             : Frame(settings.value(generatorKey::duration, 1).toDouble() * rate)
                                   + 2 * track->smartEditLength();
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

void loadGeneratorPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    const auto hasFrontSound = [] { return bool(korvane().frontSound()); };
    QMenu* menu = korvane().createSubmenu(MenuPlace::Generators, localized("Generators"));
    addItem(
        menu, simpleWaveformCommand,
        [] {
            runGeneratorDialog(std::make_unique<ZVSimpleWaveController>(), waveGeneratorName,
                               "Generate Simple Waveform");
        },
        hasFrontSound);
    addItem(
        menu, complexWaveformCommand,
        [] {
            runGeneratorDialog(std::make_unique<ZVComplexController>(), complexWaveGeneratorName,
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
        {whiteNoiseGeneratorCommand, "White Noise", "ZVWhiteNoiseGenerator", whiteGeneratorName,
         "Generate White Noise"},
        {pinkNoiseCommand, "Pink Noise", "ZVPinkNoiseGenerator", pinkGeneratorName, "Generate Pink Noise"},
        {brownNoiseCommand, "Brown Noise", "ZVBrownNoiseGenerator", brownGeneratorName,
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
