#include "app/effects/PlugCommands.h"

#include "framework/core/Strings.h"
#include "framework/model/ZVTrack.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/ZVActionController.h"

#include <QApplication>
#include <QMenu>

bool hasFrontSelection()
{
    const SoundPtr sound = korvane().frontSound();
    return sound && !sound->selection().isEmpty();
}

void remember(const QString& name, const ZVInvocationContainer& invocation)
{
    ZVActionController::sharedInstance().setAction(name, invocation);
}

void onFrontTrack(const QString& taskName, TrackWork work)
{
    const TrackPtr track = korvane().frontTrack();
    if (!track)
        return;
    runTask(taskName, track->window(),
            [track, work = std::move(work), selection = track->sound().selection()](ZVProcessing& task) {
                work(*track, selection, task);
            });
}

QString applyingName(const char* effect)
{
    return localized("Apply effect '%@'", localized(effect));
}

void addItem(QMenu* menu, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate)
{
    handleCommand(qApp, command, std::move(perform), std::move(validate));
    if (menu)
        addCommand(menu, command);
}

void addItem(MenuPlace place, const Command& command, std::function<void()> perform,
             std::function<CommandState()> validate)
{
    korvane().createMenuItem(place, command, std::move(perform), std::move(validate));
}
