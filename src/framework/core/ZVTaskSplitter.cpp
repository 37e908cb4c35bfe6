#include "framework/core/ZVTaskSplitter.h"

#include <numeric>

ZVTaskSplitter::ZVTaskSplitter(ZVProcessing& master, int number)
    : ZVTaskSplitter(master, std::vector<double>(std::size_t(std::max(number, 1)), 1.0))
{
}

ZVTaskSplitter::ZVTaskSplitter(ZVProcessing& master, std::vector<double> proportions)
    : master_(master)
    , proportions_(std::move(proportions))
{
    if (proportions_.empty())
        proportions_ = {1};
    const double sum = std::reduce(proportions_.begin(), proportions_.end());
    for (double& proportion : proportions_)
        proportion = sum > 0 ? proportion / sum : 1 / double(proportions_.size());
}

bool ZVTaskSplitter::progressTask(float fraction)
{
    return master_.progressTask(float(cumulated_ + fraction * proportions_[index_]));
}

void ZVTaskSplitter::startNextTask()
{
    if (index_ + 1 == proportions_.size())
        return;
    cumulated_ += proportions_[index_++];
    master_.setCanCancel(true);
}
