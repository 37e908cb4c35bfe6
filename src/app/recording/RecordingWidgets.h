#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QGridLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class ZVRecorderSource;

struct ZVMarker;

/// Whether the key that made a marker also asks to name it: "m" and "t".
bool keyEditsMarker(const QString& text);
/// Opens the marker editor over the widget on a marker just made while recording. `replace` receives the
/// marker and its edited form, or none when the edit was cancelled or the marker deleted.
void editRecordedMarker(QWidget* over, const ZVMarker& marker,
                        std::function<void(const ZVMarker&, std::optional<ZVMarker>)> replace);

/// The large text of the recorded time, in figures of equal width.
QLabel* makeTimeLabel(double scale);

/// The left and right meters of a recording, each with its held peak on a button that resets it and
/// turns red when the side clipped. Main thread.
class RecordingMeters final : public QWidget {
public:
    explicit RecordingMeters(const std::function<void(bool left)>& resetPeak, QWidget* parent = nullptr);

    /// Puts a control at the end of a side's row; those of both rows line up as columns.
    void addToRow(bool left, QWidget* widget);
    QProgressBar* meter(bool left) const { return meters_[left ? 0 : 1]; }
    /// Shows the source's levels and clip lights with the held peaks; none shows silence.
    void showLevels(const ZVRecorderSource* source, std::span<const float, 2> heldPeaks);

private:
    QGridLayout* rows_;
    int lastColumns_[2] = {2, 2};
    QProgressBar* meters_[2] = {};
    QPushButton* peaks_[2] = {};
};

/// The input volume of each side, on a slider at the end of the side's meter row, and the box that
/// moves both together. The source is asked for each time, as it may change. Main thread.
class RecordingVolumes final : public QObject {
public:
    RecordingVolumes(RecordingMeters* meters, std::function<ZVRecorderSource*()> source,
                     std::function<void()> toggleLocked);

    QCheckBox* lockedBox() const { return locked_; }
    /// Shows the source's volumes, unless a slider is being moved.
    void showVolumes();

private:
    std::function<ZVRecorderSource*()> source_;
    QSlider* sliders_[2] = {};
    QCheckBox* locked_ = nullptr;
    bool showing_ = false;
};
