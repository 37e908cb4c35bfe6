#include "app/audiounits/ZVAudioUnitsAction.h"

#include "app/audiounits/ZVAUController.h"
#include "app/audiounits/ZVAudioUnitsPlug.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"

namespace {

QVariantMap choiceOf(const ZVAudioUnitsHolder& holder)
{
    return {{ZVAudioUnitsAction::effectKey, holder.name()},
            {ZVAudioUnitsAction::manufacturerKey, holder.manufacturer()}};
}

} // namespace

QString ZVAudioUnitsAction::actionName()
{
    return localized("Audio Units");
}

ZVAudioUnitsAction::ZVAudioUnitsAction()
    : ZVStandardBatchAction(actionName(), {})
{
}

ZVAudioUnitsAction::~ZVAudioUnitsAction()
{
    if (window_)
        window_->cancel();
}

QString ZVAudioUnitsAction::nameWithSettings(const QVariantMap& settings) const
{
    const QString effect = settings.value(effectKey).toString();
    return effect.isEmpty() ? actionName() : localized("Audio Unit %@", effect);
}

std::vector<ZVBatchAction::Choice> ZVAudioUnitsAction::subActions() const
{
    const auto& byMaker = ZVAudioUnitsHolder::allHolders();
    std::vector<Choice> choices;
    if (byMaker.size() < 2) {
        for (const auto& [maker, holders] : byMaker) {
            for (const HolderPtr& holder : holders)
                choices.push_back({holder->name(), choiceOf(*holder)});
        }
        return choices;
    }
    for (const auto& [maker, holders] : byMaker) {
        std::vector<HolderPtr> sorted = holders;
        std::ranges::sort(sorted,
                          [](const HolderPtr& left, const HolderPtr& right) { return *left < *right; });
        for (const HolderPtr& holder : sorted)
            choices.push_back({maker + QStringLiteral(" – ") + holder->name(), choiceOf(*holder)});
    }
    return choices;
}

void ZVAudioUnitsAction::initWithObject(const QVariant& object, int)
{
    const QVariantMap chosen = object.toMap();
    setSettings({{effectKey, chosen.value(effectKey)}, {manufacturerKey, chosen.value(manufacturerKey)}});
}

HolderPtr ZVAudioUnitsAction::currentHolder() const
{
    const QVariantMap settings = this->settings();
    const auto& byMaker = ZVAudioUnitsHolder::allHolders();
    const auto found = byMaker.find(settings.value(manufacturerKey).toString());
    if (found == byMaker.end())
        return nullptr;
    for (const HolderPtr& holder : found->second) {
        if (holder->name() == settings.value(effectKey).toString())
            return holder;
    }
    return nullptr;
}

std::unique_ptr<ZVEffectController> ZVAudioUnitsAction::makeController() const
{
    const HolderPtr holder = currentHolder();
    if (!holder)
        throw ZVError(
            localized("The Audio Unit %@ could not be loaded.", settings().value(effectKey).toString()) + ' '
            + localized("Make sure that it is installed in the Audio/Plug-Ins/Components folder of your "
                        "Library"));
    const WrapperPtr wrapper = holder->instantiateNow();
    wrapper->initialise(DKStreamDescription{44100, 2});
    if (const QVariantMap data = settings().value(dataKey).toMap(); !data.isEmpty())
        wrapper->setSettings(data);
    auto window = std::make_unique<ZVAUController>(wrapper, holder->name());
    window->setWasSet(true);
    return window;
}

void ZVAudioUnitsAction::doSettings(QWidget*)
{
    if (window_) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    std::unique_ptr<ZVEffectController> made;
    try {
        made = makeController();
    } catch (const ZVError& error) {
        return ZVErrorPresenter::showMessage(error.message());
    }
    window_ = static_cast<ZVAUController*>(made.release());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->runNonmodal([self = QPointer(this)](ZVGenericModalController::Response response) {
        if (self && response == ZVGenericModalController::Response::OK)
            self->retrieveSettings();
    });
}

void ZVAudioUnitsAction::retrieveSettings()
{
    if (!window_)
        return;
    QVariantMap settings = this->settings();
    settings[dataKey] = window_->settings();
    setSettings(settings);
}

Tracks ZVAudioUnitsAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    // A settings window that is still open holds the settings as the person left them.
    inMain([this] { retrieveSettings(); });
    const QVariantMap settings = this->settings();
    const HolderPtr holder = currentHolder();
    const QString identifier =
        holder ? holder->identifier()
               : settings.value(effectKey).toString() + "-ZV-" + settings.value(manufacturerKey).toString();
    ZVTaskSplitter shares(task, std::max<int>(1, int(tracks.size())));
    for (const TrackPtr& track : tracks) {
        try {
            applyEffectSynchronously(identifier, settings.value(dataKey).toMap(), *track, shares);
        } catch (const ZVError& error) {
            lastError_.set(error.message());
        } catch (const Cancelled&) {
            return {};
        }
        shares.startNextTask();
        if (task.cancelled())
            return {};
    }
    return tracks;
}

QString ZVAudioUnitsAction::lastError()
{
    QString error = lastError_.get();
    lastError_.set({});
    return error;
}

QVariantMap ZVAudioUnitsAction::encodeWithCoder() const
{
    // An open window holds the settings as they are now.
    QVariantMap archive = ZVStandardBatchAction::encodeWithCoder();
    if (window_) {
        QVariantMap settings = this->settings();
        settings[dataKey] = window_->settings();
        archive[ZVBatchAction::settingsKey] = settings;
    }
    return archive;
}
