#pragma once

#include "framework/model/ZVTrack.h"

#include <QFrame>

#include <functional>

class QListWidget;
class QToolButton;

/// The list of a track's effects, over the right end of its waveform, as wide as the track's
/// `trackKey::effectsViewSize` and hidden while that is 0. Each effect can be bypassed, edited, moved and
/// removed; every change is one undo step of the document. Main thread.
class ZVTrackEffectsView final : public QFrame {
    Q_OBJECT

public:
    /// The width that a track's list takes when the track gets its first effect.
    static constexpr int standardWidth = 220;

    /// Lies over `waveform`, whose child it becomes.
    ZVTrackEffectsView(TrackPtr track, QWidget* waveform);

    /// Opens the editor of an effect.
    std::function<void(const std::shared_ptr<TrackEffect>&)> onEdit;
    /// Whether an effect stands in for a plug-in that is not installed.
    std::function<bool(const TrackEffect&)> isMissing;

    /// The effect now at that row, if any.
    std::shared_ptr<TrackEffect> effectAt(int row) const;
    int selectedRow() const;
    void selectRow(int row);

    void moveSelected(int step);
    void removeSelected();
    void editSelected();

    /// Places itself after the waveform's size and the track's metadata.
    void displayEffects();
    /// Shows the track's effects anew.
    void showEffects();

private:
    void reorderFromList();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TrackPtr track_;
    QWidget* waveform_;
    QListWidget* list_;
    QToolButton* editButton_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    QToolButton* removeButton_;
    bool showing_ = false;
};
