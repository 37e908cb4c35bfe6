#include "app/audiounits/ZVAudioUnitsPlug.h"

#include "app/audiounits/PresetFiles.h"
#include "app/audiounits/TrackEffects.h"
#include "app/audiounits/ZVAUController.h"
#include "app/audiounits/ZVAURackController.h"
#include "app/audiounits/ZVAudioUnitsAction.h"
#include "app/audiounits/ZVChainEffect.h"
#include "app/audiounits/ZVGenericAUEffect.h"
#include "app/effects/PlugCommands.h"
#include "framework/core/Strings.h"
#include "framework/model/ApplyToTrack.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QMenu>

namespace {

constexpr auto loadedV2Key = "ZVLoadedAUSettingsV2";
constexpr auto olderDomain = "com.Brindlecor.KorvaneVell";

constexpr RepeatableAction<QString, QVariantMap> effectAgain{"class:ZVAudioUnitsPlug",
                                                             "applyEffect:withPresets:toTrack:"};
constexpr RepeatableAction<QVariantList> rackAgain{"class:ZVAudioUnitsPlug", "applyRackWithPresets:toTrack:"};

constexpr Command rackCommand{"audioUnitsRack", "Audio Units Rack..."};

QString notLoaded(const QString& name)
{
    return localized("The Audio Unit %@ could not be loaded.", name);
}

QString whereInstalled()
{
    return localized(
        "Make sure that it is installed in the Audio/Plug-Ins/Components folder of your Library");
}

/// The format of what the track's selection gives: its rate and its selected channels.
DKStreamDescription selectionFormat(const ZVTrack& track)
{
    return track.sound().qualityForSelection().nativeFormat();
}

void applyAUInTask(const WrapperPtr& wrapper, const TrackPtr& track)
{
    runTask(localized("Apply Audio Unit %@", wrapper->name()), track->window(),
            [wrapper, track, selection = track->sound().selection()](ZVProcessing& task) {
                auto effect = std::make_shared<ZVGenericAUEffect>(wrapper);
                effect->setEffectName(localized("Audio Unit %@", wrapper->name()));
                applyToTrack(effect, *track, selection, task);
            });
}

void applyRackInTask(const std::vector<WrapperPtr>& wrappers, const TrackPtr& track)
{
    // A rack of nothing would change nothing, so no undo step is made for it.
    if (wrappers.empty())
        return;
    runTask(localized("Apply Audio Units Rack"), track->window(),
            [wrappers, track, selection = track->sound().selection()](ZVProcessing& task) {
                std::vector<TransformerPtr> stages;
                stages.reserve(wrappers.size());
                for (const WrapperPtr& wrapper : wrappers)
                    stages.push_back(std::make_shared<ZVGenericAUEffect>(wrapper));
                auto chain = std::make_shared<ZVChainEffect>(std::move(stages));
                chain->setEffectName(localized("Audio Units Rack"));
                applyToTrack(chain, *track, selection, task);
            });
}

void rememberEffect(const QString& name, const QString& identifier, const QVariantMap& settings)
{
    remember(localized("Audio Unit %@", name), effectAgain.with(identifier, settings));
}

void rememberRack(const QVariantList& effects)
{
    remember(localized("Audio Units Rack"), rackAgain.with(effects));
}

/// The unit's items stay as they were made; whether they can be chosen follows the front sound.
void enableItems(QMenu* menu, bool enabled)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            enableItems(action->menu(), enabled);
        else if (!action->isSeparator() && action->objectName() != rackCommand.id)
            action->setEnabled(enabled);
    }
}

void installMenu()
{
    QMenu* menu = korvane().createSubmenu(MenuPlace::Effects, localized("Audio Units"));
    handleCommand(qApp, rackCommand, openRack, hasFrontSamples);
    if (!menu)
        return;
    addCommand(menu, rackCommand)->setObjectName(rackCommand.id);
    menu->addSeparator();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, opened = false]() mutable {
        if (!std::exchange(opened, true))
            ZVAudioUnitsHolder::addHoldersToMenu(menu, applyAU);
        enableItems(menu, hasFrontSamples());
    });
}

} // namespace

void loadAudioUnitsPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    ZVBatchActionManager::sharedInstance().registerAction<ZVAudioUnitsAction>();
    installMenu();
    loadTrackEffects();
    effectAgain.handle(applyEffectWithPresets, hasFrontSamples);
    rackAgain.handle(applyRackWithPresets, hasFrontSamples);

    // The scan runs while the first window opens; the presets can move once it is done.
    ZVAudioUnitsHolder::loadInBackground();
    if (defaults().intForKey(loadedV2Key) <= 1)
        async([] {
            ZVAudioUnitsHolder::loadHolders();
            inMainAsync(loadSettingsFromV2);
        });
}

void loadSettingsFromV2()
{
    if (defaults().intForKey(loadedV2Key) > 1)
        return;
    const UserDefaults older(olderDomain);
    for (const HolderPtr& holder : ZVAudioUnitsHolder::holdersList()) {
        const QVariantList old = older.value(holder->prefsIdentifierForVersion(2)).toList();
        if (old.isEmpty())
            continue;
        const QVariantList present = defaults().value(holder->prefsIdentifier()).toList();
        defaults().setValue(holder->prefsIdentifier(), mergeOlderPresets(present, old));
    }
    defaults().setValue(loadedV2Key, 2);
}

void applyAU(const HolderPtr& holder)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track || holder->isFake())
        return;
    const DKStreamDescription format = selectionFormat(*track);
    holder->instantiateMain(
        [track, holder, format](const WrapperPtr& wrapper, const std::optional<ZVError>& error) {
            QWidget* window = track->window();
            if (error || !wrapper)
                return ZVErrorPresenter::showMessage(notLoaded(holder->name()),
                                                     error ? error->message() : QString(), window);
            try {
                wrapper->initialise(format);
            } catch (const ZVError& failure) {
                return ZVErrorPresenter::showMessage(notLoaded(holder->name()), failure.message(), window);
            }
            if (!wrapper->canProcessChannels(format.channelsPerFrame)) {
                return ZVErrorPresenter::showMessage(
                    localized("Audio Unit cannot handle channels", wrapper->name(),
                              localized(format.channelsPerFrame == 1 ? "mono" : "stereo")),
                    {}, window);
            }
            auto dialog = std::make_unique<ZVAUController>(wrapper, holder->name());
            dialog->setAuSource(std::make_shared<ZVGenericAUEffect>(wrapper));
            runOverFront<ZVAUController>(std::move(dialog), [track](const ZVAUController& confirmed) {
                applyAUToTrack(confirmed.auWrapper(), track);
            });
        });
}

void applyAUToTrack(const WrapperPtr& wrapper, const TrackPtr& track)
{
    const TrackPtr target = track ? track : korvane().frontTrack();
    if (!target)
        return;
    const QVariantMap settings = wrapper->settings();
    applyAUInTask(wrapper, target);
    rememberEffect(wrapper->name(), wrapper->holder()->identifier(), settings);
}

void applyEffectWithPresets(const QString& identifier, const QVariantMap& settings)
{
    const HolderPtr holder = ZVAudioUnitsHolder::holderForIdentifier(identifier);
    if (!holder)
        return ZVErrorPresenter::showMessage(notLoaded(identifier), whereInstalled());
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    const DKStreamDescription format = selectionFormat(*track);
    holder->instantiateMain(
        [track, holder, format, settings](const WrapperPtr& wrapper, const std::optional<ZVError>& error) {
            if (error || !wrapper)
                return ZVErrorPresenter::showMessage(notLoaded(holder->name()),
                                                     error ? error->message() : QString(), track->window());
            try {
                wrapper->initialise(format);
                wrapper->setSettings(settings);
            } catch (const ZVError& failure) {
                return ZVErrorPresenter::showMessage(notLoaded(holder->name()), failure.message(),
                                                     track->window());
            }
            applyAUInTask(wrapper, track);
            rememberEffect(holder->name(), holder->identifier(), settings);
        });
}

void openRack()
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    runOverFront<ZVAURackController>(
        std::make_unique<ZVAURackController>(), [track](const ZVAURackController& rack) {
            std::vector<WrapperPtr> wrappers;
            for (const RackEffect& effect : rack.effectsController().effects()) {
                if (auto wrapper = std::dynamic_pointer_cast<ZVAUWrapper>(effect))
                    wrappers.push_back(wrapper);
            }
            const QVariantList saved = rack.settings().value(ZVAURackArrayController::effectsKey).toList();
            applyRackInTask(wrappers, track);
            if (!wrappers.empty())
                rememberRack(saved);
        });
}

void applyRackWithPresets(const QVariantList& effects)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    ZVAURackController::instantiateList(
        effects, ZVAURackController::formatFor(track.get()),
        [track, effects](const std::vector<RackEntry>& entries, const QStringList& failed) {
            if (!failed.isEmpty()) {
                ZVAURackController::failedList(failed, track->sound().qualityForSelection().channels,
                                               track->window());
                return;
            }
            std::vector<WrapperPtr> wrappers;
            for (const RackEntry& entry : entries) {
                if (auto wrapper = std::dynamic_pointer_cast<ZVAUWrapper>(entry.effect))
                    wrappers.push_back(wrapper);
            }
            applyRackInTask(wrappers, track);
            if (!wrappers.empty())
                rememberRack(effects);
        });
}

void applyEffectSynchronously(const QString& identifier, const QVariantMap& settings, ZVTrack& track,
                              ZVProcessing& task)
{
    const HolderPtr holder = ZVAudioUnitsHolder::holderForIdentifier(identifier);
    if (!holder)
        throw ZVError(notLoaded(identifier) + ' ' + whereInstalled(), -1);
    task.setTaskName(localized("Apply Audio Unit %@", holder->name()));
    const WrapperPtr wrapper = holder->instantiateNow();
    wrapper->initialise(selectionFormat(track));
    if (!settings.isEmpty())
        wrapper->setSettings(settings);
    auto effect = std::make_shared<ZVGenericAUEffect>(wrapper);
    effect->setEffectName(localized("Audio Unit %@", holder->name()));
    applyToTrack(effect, track, track.sound().selection(), task);
}
