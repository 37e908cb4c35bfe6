#pragma once

#include "framework/core/ZVProcessing.h"

#include <vector>

/// Divides a task into shares that each report from 0 to 1; `startNextTask` moves on to the next.
/// Everything else reaches the divided task, which must outlive the splitter.
class ZVTaskSplitter final : public ZVProcessing {
public:
    /// Equal shares.
    ZVTaskSplitter(ZVProcessing& master, int number);
    /// Shares in these proportions, which need not add up to 1.
    ZVTaskSplitter(ZVProcessing& master, std::vector<double> proportions);

    bool progressTask(float fraction) override;
    void startNextTask() override;

    bool cancelled() const override { return master_.cancelled(); }
    void cancel() override { master_.cancel(); }
    bool paused() const override { return master_.paused(); }
    void togglePause() override { master_.togglePause(); }
    bool canCancel() const override { return master_.canCancel(); }
    void setCanCancel(bool allowed) override { master_.setCanCancel(allowed); }
    void setCanPause(bool allowed) override { master_.setCanPause(allowed); }
    QString taskName() const override { return master_.taskName(); }
    void setTaskName(const QString& name) override { master_.setTaskName(name); }
    void startIndeterminate() override { master_.startIndeterminate(); }
    void stopIndeterminate() override { master_.stopIndeterminate(); }

private:
    ZVProcessing& master_;
    std::vector<double> proportions_;
    double cumulated_ = 0;
    std::size_t index_ = 0;
};
