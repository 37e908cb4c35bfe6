#pragma once

// What the effects' menu commands share. Main thread.

#include "framework/model/ZVSoundSelection.h"
#include "framework/tasks/ZVInvocationContainer.h"
#include "framework/ui/ZVGenericModalController.h"
#include "framework/ui/ZVKorvaneController.h"

class ZVProcessing;
class ZVTrack;

inline ZVKorvaneController& korvane()
{
    return ZVKorvaneController::sharedInstance();
}

bool hasFrontSelection();

/// Records what was just done for the Repeat command and the actions palette.
void remember(const QString& name, const ZVInvocationContainer& invocation);

/// Gets the track and what was selected in it when the work was asked for.
using TrackWork = std::function<void(ZVTrack&, const ZVSoundSelection&, ZVProcessing&)>;

/// Works on the front track of this moment as a task over its window, on what is selected now wherever the
/// selection goes while the task waits; without a front track, does nothing.
void onFrontTrack(const QString& taskName, TrackWork work);

/// "Apply effect '…'" with the effect's name.
QString applyingName(const char* effect);

/// Runs the dialog over the front track, which it previews, and hands it on when it is confirmed.
template <typename Dialog>
void runOverFront(std::unique_ptr<Dialog> dialog, std::function<void(const Dialog&)> onOK)
{
    const std::shared_ptr<ZVTrack> track = korvane().frontTrack();
    if (!track)
        return;
    dialog->setTrack(track);
    QWidget* window = dialog->track()->window();
    presentDialog(std::move(dialog), window,
                  [onOK = std::move(onOK)](const Dialog& confirmed) { onOK(confirmed); });
}

/// An item of the menu, or of a submenu if there is one.
void addItem(QMenu* menu, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate = hasFrontSamples);
void addItem(MenuPlace place, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate = hasFrontSamples);

/// True the first time it is asked for a flag, which it then sets.
inline bool firstTime(bool& done)
{
    return !std::exchange(done, true);
}
