#pragma once

#include "framework/tasks/TaskDisplay.h"

/// The titles of the notice that a finished task posts; keys of the string table.
namespace notificationType {
inline constexpr auto soundEffect = "Sound Effect";
inline constexpr auto fileOperation = "File Operation";
inline constexpr auto batchProcessing = "Batch Processing";
} // namespace notificationType

/// A task that the person can watch, pause and cancel. It gets a view only once it promises to last, and
/// keeps the machine awake while it runs. Any thread. Most callers want `runTask` (RunTask.h).
class ZVTaskController : public ZVProcessing {
public:
    /// With a `parent` widget the view lies over that window, otherwise in the shared activity window.
    explicit ZVTaskController(QObject* parent = nullptr);
    ~ZVTaskController() override;
    Q_DISABLE_COPY_MOVE(ZVTaskController)

    /// A task may be started again after it was stopped; that forgets a cancel or a pause.
    void startTaskWithName(const QString& name);
    void stopTask();
    /// `stopTask` without the notice of completion.
    void abandonTask();
    bool isRunning() const;
    /// For the end of the program: cancels every task that allows it.
    static void cancelAll();

    void setNotificationType(const QString& type);
    /// Shows a failure over the task's window.
    void presentError(const ZVError& error) const;

    bool progressTask(float fraction) override;
    bool cancelled() const override;
    void cancel() override;
    bool paused() const override;
    void togglePause() override;
    bool canCancel() const override;
    void setCanCancel(bool allowed) override;
    void setCanPause(bool allowed) override;
    QString taskName() const override;
    void setTaskName(const QString& name) override;
    void startIndeterminate() override;
    void stopIndeterminate() override;

protected:
    void setLayout(TaskStatus::Layout layout);
    void setFile(const QString& path);

private:
    /// Shared with the main thread, which may get to the view after the controller has gone.
    class State;
    const std::shared_ptr<State> state_;
};

/// A task with a smaller view.
class ZVSimpleTaskController final : public ZVTaskController {
public:
    explicit ZVSimpleTaskController(QObject* parent = nullptr);
};

/// A task that reads or writes a file, and shows that file's icon.
class ZVFileTaskController final : public ZVTaskController {
public:
    explicit ZVFileTaskController(const QString& path = {}, QObject* parent = nullptr);

    using ZVTaskController::setFile;
};

/// Whether a task that got this far in this time will last long enough to be worth a view.
bool deservesView(float fraction, double elapsedSeconds);

QString timeLeftText(double seconds);
