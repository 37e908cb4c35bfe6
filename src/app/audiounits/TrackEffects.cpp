#include "app/audiounits/TrackEffects.h"

#include "app/audiounits/ZVAUController.h"
#include "app/audiounits/ZVTrackEffectsView.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ToolButtons.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"

#include <QMenu>
#include <QToolButton>

namespace {

/// The format in which a track's effects work: the sound's rate, in stereo.
DKStreamDescription trackFormat(const ZVTrack& track)
{
    return DKStreamDescription{track.sound().quality().rate, 2};
}

void showEffectsList(ZVTrack& track)
{
    if (track.metadata().value(trackKey::effectsViewSize).toInt() <= 0)
        track.metadata().setValueWithoutUndo(trackKey::effectsViewSize, ZVTrackEffectsView::standardWidth);
}

void appendEffect(const TrackPtr& track, const WrapperPtr& wrapper)
{
    TrackEffects effects = track->effects();
    effects.push_back(wrapper);
    track->setEffects(effects, localized("Add Effect"));
    showEffectsList(*track);
}

void decorate(ZVTrackView& row)
{
    const TrackPtr track = row.track();
    auto* panel = new ZVTrackEffectsView(track, row.soundView());
    panel->isMissing = [](const TrackEffect& effect) {
        return dynamic_cast<const ZVAUFakeWrapper*>(&effect);
    };
    panel->onEdit = [track](const std::shared_ptr<TrackEffect>& effect) {
        if (const auto wrapper = std::dynamic_pointer_cast<ZVAUWrapper>(effect))
            editTrackEffect(track, wrapper);
    };

    auto* button = new ZVImageButton("effects", "Effects of the track");
    button->setObjectName("trackEffectsButton");
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // The units are listed only when asked for, so that no row waits for the scan.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, track] {
        menu->clear();
        const int width = track->metadata().value(trackKey::effectsViewSize).toInt();
        QAction* shown = menu->addAction(localized(width > 0 ? "Hide Effects List" : "Show Effects List"));
        QObject::connect(shown, &QAction::triggered, menu, [track, width] {
            track->metadata().setValueWithoutUndo(trackKey::effectsViewSize,
                                                  width > 0 ? 0 : ZVTrackEffectsView::standardWidth);
        });
        menu->addSeparator();
        QMenu* add = menu->addMenu(localized("Add Effect"));
        ZVAudioUnitsHolder::addHoldersToMenu(add, [track](const HolderPtr& holder) {
            addEffectForHolder(track, holder,
                               [track](const WrapperPtr& wrapper) { editTrackEffect(track, wrapper); });
        });
        add->setEnabled(!add->isEmpty());
    });
    row.addHeaderWidget(button);
}

} // namespace

void loadTrackEffects()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    ZVTrackView::addDecoration(decorate);
}

void addEffectForHolder(const TrackPtr& track, const HolderPtr& holder,
                        const std::function<void(const WrapperPtr&)>& completion)
{
    if (holder->isFake()) {
        const WrapperPtr placeholder = ZVAUFakeWrapper::fakeWrapperForName(holder->name());
        appendEffect(track, placeholder);
        if (completion)
            completion(placeholder);
        return;
    }
    holder->instantiateMain([track, holder, completion](const WrapperPtr& wrapper,
                                                        const std::optional<ZVError>& error) {
        if (error || !wrapper)
            return ZVErrorPresenter::presentError(
                error.value_or(ZVError(localized("The Audio Unit %@ could not be loaded.", holder->name()))),
                track->window());
        try {
            wrapper->initialise(trackFormat(*track));
        } catch (const ZVError&) {
            return ZVErrorPresenter::showMessage(
                localized("The Audio Unit %@ could not be loaded.", wrapper->name()),
                localized("It may not be able to process sound with these characteristics."),
                track->window());
        }
        appendEffect(track, wrapper);
        if (completion)
            completion(wrapper);
    });
}

void editTrackEffect(const TrackPtr& track, const WrapperPtr& effect)
{
    auto window = std::make_unique<ZVAUController>(effect, effect->name());
    window->setWasSet(true);
    ZVAUController* dialog = window.release();
    const QVariantMap before = effect->settings();
    dialog->runModalWithParent(
        track->window(), [dialog, track, effect, before](ZVGenericModalController::Response) {
            const QScopedPointer<ZVAUController, QScopedPointerDeleteLater> disposal(dialog);
            if (before.isEmpty())
                return;
            guarded([&] {
                // The dialog changed the effect as it went, so that it could be heard; confirmed, the change
                // becomes an edit of the document, which then asks to be saved and can undo it.
                const QVariantMap after = effect->settings();
                effect->setSettings(before);
                if (dialog->wasOK() && after != before)
                    track->setEffectSettings(effect, after, localized("Change Effect Settings"));
            });
        });
}
