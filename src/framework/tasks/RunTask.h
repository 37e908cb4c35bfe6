#pragma once

#include "framework/tasks/ZVTaskController.h"

#include <functional>

// The usual way to do something long:
//
//     runTask(localized("Reverse sound"), [track](ZVProcessing& task) { ... });
//
// The work runs in the background. What it throws is shown to the person, unless it is `Cancelled`.
// Names are already localized. Any thread.

using TaskWork = std::function<void(ZVProcessing&)>;

enum class TaskOutcome { Completed, Cancelled, Failed };

/// Runs on the main thread once the task has stopped, however it ended.
using TaskCompletion = std::function<void(TaskOutcome)>;

void runTask(const QString& name, TaskWork work, TaskCompletion completion = {});

/// With the view and the failure over a window, which stays usable and may close meanwhile.
void runTask(const QString& name, QObject* window, TaskWork work, TaskCompletion completion = {});

/// On a controller that the caller has set up, or keeps in order to cancel it.
void runTask(const QString& name, std::shared_ptr<ZVTaskController> task, TaskWork work,
             TaskCompletion completion = {});

/// Runs a task for the length of a scope, for a worker that deals with failures itself.
class RunningTask {
public:
    RunningTask(ZVTaskController& task, const QString& name);
    ~RunningTask();
    Q_DISABLE_COPY_MOVE(RunningTask)

private:
    ZVTaskController& task_;
    const int exceptionsAtStart_ = std::uncaught_exceptions();
};
