#pragma once

#include "framework/core/ZVProcessing.h"

#include <QObject>
#include <QPointer>

#include <memory>

/// Everything that a task's view shows.
struct TaskStatus {
    enum class Layout { Standard, Simple };

    Layout layout = Layout::Standard;
    /// The file whose icon is shown, if any.
    QString file;
    /// The name that the task was started with, and what it is doing at the moment.
    QString subTaskName;
    QString taskName;

    float progress = 0;
    /// Empty until there is an estimate.
    QString timeLeft;
    bool indeterminate = false;

    bool canCancel = true;
    bool canPause = true;
    bool cancelled = false;
    bool paused = false;
};

/// One task's place on the screen, which it gives up when it is destroyed.
class TaskView {
public:
    virtual ~TaskView() = default;
    virtual void show(const TaskStatus& status) = 0;
};

/// How tasks reach the person. The user interface supplies it; without one, tasks run unseen and their
/// failures are logged. Main thread. A `window` is a widget, or null.
class TaskDisplay {
public:
    virtual ~TaskDisplay() = default;

    static inline TaskDisplay* current = nullptr;

    /// The view's buttons act on `task`.
    virtual std::unique_ptr<TaskView> addTask(std::shared_ptr<ZVProcessing> task, QObject* window) = 0;
    virtual void presentError(const ZVError& error, QObject* window) = 0;
    /// A task that had a view has come to its end.
    virtual void doNotify(const QString& title, const QString& body) = 0;
};
