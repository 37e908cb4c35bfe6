#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>

class QAbstractButton;
class QDoubleSpinBox;

/// A tempo that the person taps in. From the spacing of the latest taps it finds the beats per minute,
/// once the last four intervals agree well enough; a pause of a second starts afresh. Main thread.
class ZVTapController final : public QObject {
    Q_OBJECT

public:
    explicit ZVTapController(QObject* parent = nullptr);

    /// The field shows the tempo and takes what is typed; the button taps. Both may be null.
    void attach(QDoubleSpinBox* field, QAbstractButton* tapButton);

    /// A tap now.
    void tap();
    /// A tap at a time of the monotonic clock; answers the tempo that it publishes, if any.
    std::optional<double> tapAt(std::int64_t microseconds);

signals:
    void bpmChanged(double bpm);

private:
    static constexpr int historySize = 10;

    std::optional<std::int64_t> lastTap_;
    /// Newest first; empty places are negative.
    std::array<double, historySize> history_{};
    QDoubleSpinBox* field_ = nullptr;
};
