#include "framework/tasks/RunTask.h"

#include "platform/system/Threads.h"

namespace {

TaskOutcome perform(ZVTaskController& task, const TaskWork& work)
{
    try {
        work(task);
        return TaskOutcome::Completed;
    } catch (const Cancelled&) {
        return TaskOutcome::Cancelled;
    } catch (const std::exception& failure) {
        task.presentError(ZVError::from(failure));
        return TaskOutcome::Failed;
    }
}

void stop(ZVTaskController& task, bool completed)
{
    if (completed)
        task.stopTask();
    else
        task.abandonTask();
}

} // namespace

void runTask(const QString& name, TaskWork work, TaskCompletion completion)
{
    runTask(name, std::make_shared<ZVTaskController>(), std::move(work), std::move(completion));
}

void runTask(const QString& name, QObject* window, TaskWork work, TaskCompletion completion)
{
    runTask(name, std::make_shared<ZVTaskController>(window), std::move(work), std::move(completion));
}

void runTask(const QString& name, std::shared_ptr<ZVTaskController> task, TaskWork work,
             TaskCompletion completion)
{
    // Started here, so that a cancel right after this call is not forgotten.
    task->startTaskWithName(name);

    async([task = std::move(task), work = std::move(work), completion = std::move(completion)]() mutable {
        const TaskOutcome outcome = perform(*task, work);
        stop(*task, outcome == TaskOutcome::Completed);

        // What the two have captured may be the last owner of something that belongs to the main thread.
        inMain([&] {
            const TaskWork finished = std::exchange(work, nullptr);
            if (const TaskCompletion complete = std::exchange(completion, nullptr))
                complete(outcome);
        });
    });
}

RunningTask::RunningTask(ZVTaskController& task, const QString& name)
    : task_(task)
{
    task_.startTaskWithName(name);
}

RunningTask::~RunningTask()
{
    stop(task_, std::uncaught_exceptions() == exceptionsAtStart_);
}
