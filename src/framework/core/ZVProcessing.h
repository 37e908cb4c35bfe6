#pragma once

#include "framework/core/ZVError.h"

/// What a long operation is handed: it reports its progress here, and learns whether to stop.
/// Any thread. The base shows nothing and is never cancelled.
class ZVProcessing {
public:
    virtual ~ZVProcessing() = default;

    /// For work that nobody watches.
    static ZVProcessing& none();

    /// Reports progress from 0 to 1, blocks while paused, and answers whether the task was cancelled.
    /// Cheap enough for an inner loop.
    virtual bool progressTask(float /*fraction*/) { return cancelled(); }

    /// `progressTask` that throws `Cancelled`: what nearly every operation wants.
    void progress(double fraction)
    {
        if (progressTask(float(fraction)))
            throw Cancelled();
    }
    void throwIfCancelled() const
    {
        if (cancelled())
            throw Cancelled();
    }

    virtual bool cancelled() const { return false; }
    virtual void cancel() {}
    virtual bool paused() const { return false; }
    virtual void togglePause() {}

    virtual bool canCancel() const { return false; }
    virtual void setCanCancel(bool) {}
    virtual void setCanPause(bool) {}

    virtual QString taskName() const { return {}; }
    virtual void setTaskName(const QString&) {}

    /// These nest; `IndeterminatePhase` pairs them.
    virtual void startIndeterminate() {}
    virtual void stopIndeterminate() {}

    /// Moves a divided task on to its next share.
    virtual void startNextTask() {}
};

inline ZVProcessing& ZVProcessing::none()
{
    // Never destroyed: what an exit handler keeps of the unsaved work is written with it after the
    // statics made before that handler are gone.
    static auto* unwatched = new ZVProcessing;
    return *unwatched;
}

/// Marks a stretch of a task that has no measurable progress.
class IndeterminatePhase {
public:
    explicit IndeterminatePhase(ZVProcessing& task)
        : task_(task)
    {
        task_.startIndeterminate();
    }
    ~IndeterminatePhase() { task_.stopIndeterminate(); }
    Q_DISABLE_COPY_MOVE(IndeterminatePhase)

private:
    ZVProcessing& task_;
};
