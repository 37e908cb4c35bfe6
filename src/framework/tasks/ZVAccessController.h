#pragma once

#include "framework/core/ExclusiveAccess.h"

#include <memory>

/// A document's access to its sound data. Waiting tasks are served in order of arrival, though a task
/// that arrives while access is free takes it at once. Any thread. Guards may outlive the controller.
class ZVAccessController final : public ExclusiveAccess {
public:
    ZVAccessController();
    /// Cancels all tasks.
    ~ZVAccessController() override;
    Q_DISABLE_COPY_MOVE(ZVAccessController)

    /// The task must outlive the guard. `ZVProcessing::none()` waits without joining the queue.
    AccessGuard accessWithTask(ZVProcessing& task) override;

    /// Waits at most that long, and for 0 not at all; the guard is empty if access stayed taken.
    AccessGuard access(double seconds);

    bool beingAccessed() const override;

    /// Cancels the waiting tasks, the newest first, then the one at work, and returns when they have let
    /// go. The main thread goes on serving them meanwhile.
    void cancelAllTasks();

private:
    class State;
    const std::shared_ptr<State> state_;
};
