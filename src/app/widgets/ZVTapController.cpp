#include "app/widgets/ZVTapController.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>

#include <chrono>
#include <cmath>
#include <numeric>

namespace {

constexpr std::int64_t longestPauseMicroseconds = 999'999;

} // namespace

ZVTapController::ZVTapController(QObject* parent)
    : QObject(parent)
{
    history_.fill(-1);
}

void ZVTapController::attach(QDoubleSpinBox* field, QAbstractButton* tapButton)
{
    field_ = field;
    if (tapButton)
        connect(tapButton, &QAbstractButton::clicked, this, [this] { tap(); });
}

void ZVTapController::tap()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    tapAt(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

std::optional<double> ZVTapController::tapAt(std::int64_t microseconds)
{
    std::optional<double> published;
    const std::int64_t interval = lastTap_ ? microseconds - *lastTap_ : longestPauseMicroseconds + 1;
    lastTap_ = microseconds;
    if (interval > longestPauseMicroseconds || interval <= 0) {
        history_.fill(-1);
        return published;
    }

    const auto firstEmpty =
        std::find_if(history_.begin(), history_.end(), [](double bpm) { return bpm < 0; });
    const int count = std::min<int>(int(firstEmpty - history_.begin()) + 1, historySize);
    std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
    history_[0] = 60'000'000.0 / double(interval);
    if (count < 4)
        return published;

    const double mean = std::accumulate(history_.begin(), history_.begin() + count, 0.0) / count;
    const double squares =
        std::inner_product(history_.begin(), history_.begin() + count, history_.begin(), 0.0);
    // Perfectly steady taps can leave a tiny negative variance from rounding.
    const double deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
    if (mean <= 10 || mean >= 500 || mean / 3 <= deviation)
        return published;

    published = std::trunc(mean * 10) / 10;
    if (field_)
        field_->setValue(*published);
    emit bpmChanged(*published);
    return published;
}
