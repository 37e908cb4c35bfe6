#pragma once

#include "framework/model/ZVTrack.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <list>
#include <optional>

class QCheckBox;
class QDateTime;
class QDoubleSpinBox;
class QEvent;
class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class QWPreferenceWindowController;
class RecordingMeters;
class RecordingVolumes;
class ZVLocationController;
class ZVRecorderPane;
class ZVSoundRecorderDocument;

/// The standalone recorder's window: a window of panes (Record, Quality, Source) over a fixed row with
/// the countdown's message and the buttons that save the take or open it in a window of its own. It
/// drives one `ZVSoundRecorderDocument`, which it owns. Main thread.
///
/// Made with `new` and never deleted by its maker: the constructor shows the window, which deletes
/// itself when it closes and takes this object, its child, with it. The close box asks before an unsaved
/// take goes. The free functions below reach the windows that are open.
class RecorderWindow final : public QObject {
public:
    RecorderWindow();
    ~RecorderWindow() override;

private:
    bool eventFilter(QObject* receiver, QEvent* event) override;
    bool shouldSelect(const QString& identifier);
    bool shouldClose();
    QWidget* makeFixedView();
    /// The take goes to a window of its own, which takes the place of this one.
    void openSound();
    QWidget* makeRecordView();
    /// A box that switches a moment on, and the moment, at first some seconds from now.
    QCheckBox* addMomentRow(QFormLayout* form, const char* title, int secondsAhead,
                            std::function<void(std::optional<QDateTime>)> apply);
    static QDoubleSpinBox* decibels(double value);
    /// The meters' scale shows 40 log10(level / 25) dB.
    static float levelFor(double decibels);
    QWidget* makeQualityView();
    /// The inputs that are no device, in a list under the devices; one chosen there unselects the devices.
    template <typename ShowSettings>
    QListWidget* makeOtherInputs(QVBoxLayout* column, QTableWidget* devices, ShowSettings showSettings);
    QWidget* makeSourceView();
    void update();
    void save();

    QWPreferenceWindowController* window_;
    ZVSoundRecorderDocument* recorder_;
    std::list<ZVRecorderPane> panes_;
    QLabel* message_ = nullptr;
    QLabel* time_ = nullptr;
    RecordingMeters* meters_ = nullptr;
    RecordingVolumes* volumes_ = nullptr;
    QCheckBox* playThrough_ = nullptr;
    QCheckBox* startAt_ = nullptr;
    QCheckBox* startOnSound_ = nullptr;
    QCheckBox* stopAt_ = nullptr;
    QCheckBox* stopOnSilence_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPointer<ZVLocationController> location_;
};

/// Opens a new standalone recorder window, which records from a chosen input into a file or a new
/// document.
void showRecorderWindow();

/// Closes every recorder window as its close box would, asking about an unsaved take; false when one
/// stays open because the person kept the take.
bool closeRecorderWindows();

/// Whether a recorder window is open, which may hold a take that is not saved.
bool recorderWindowsOpen();

/// Whether a recorder window is recording or holds a take that was neither saved nor opened.
bool recorderHoldsUnsavedTake();

/// The tracks of each take in a recorder window that was neither saved nor opened; a take that is still
/// recording is stopped first.
std::vector<Tracks> unsavedTakes();
