#pragma once

#include "framework/pipeline/ZVAudioSource.h"
#include "framework/playback/Passage.h"
#include "platform/system/Shared.h"

#include <condition_variable>
#include <thread>

/// The thread that keeps a passage filled from a source. The source runs for as long as this object lives.
class ReadAhead {
public:
    ReadAhead(SourcePtr source, double deviceRate, double speed);
    /// Waits for the pull that is under way.
    ~ReadAhead();

    /// Abandons the present passage for this one.
    void fill(std::shared_ptr<Passage> passage);
    /// 1 is the source's own pace.
    void setSpeed(double speed) { speed_ = speed; }

    /// What the source threw, which ends all reading.
    std::optional<QString> failure() const { return failure_.get(); }

private:
    void run();
    void serve();

    const SourcePtr source_;
    const double deviceRate_;
    std::atomic<double> speed_;
    Shared<std::optional<QString>> failure_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Passage> requested_;
    bool quitting_ = false;
    std::thread thread_;
};
