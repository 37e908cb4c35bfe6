#pragma once

#include "app/recording/ZVSoundRecorder.h"
#include "framework/core/ZVMarker.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QLabel;
class RecordingMeters;
class RecordingVolumes;
class QPushButton;
class ZVMixerPlayer;
class ZVSoundDocument;

/// Records into an open document: in place of the current track's selection, or onto a new track at
/// the selection while the other tracks play along, with the take moved by the measured offset between
/// what was recorded and what was played. While it records, a panel over the window shows the time,
/// a pause button and the meters; keys drop markers. Main thread.
class ZVSoundRecordController final : public QObject {
    Q_OBJECT

public:
    /// Where the input comes from when recording starts, in place of the one that the settings hold.
    using InputChooser = std::function<InputDescription()>;
    static void setInputChooser(InputChooser chooser);

    ZVSoundRecordController(ZVSoundDocument& document, QWidget* window);
    ~ZVSoundRecordController() override;

    /// Records in place of the current track's selection.
    void record();
    /// Records onto a new track while the document plays along.
    void recordToTrack();
    bool isActive() const { return panel_ != nullptr; }

    // The panel's actions.
    void togglePause();
    /// Keeps the take.
    void stop();
    /// Drops the take, asking first when there is one.
    void cancel();
    void resetPeak(bool left);
    /// Whether the key made a marker: Tab, M or m at the present length, T or t named by the time of day.
    bool processKeyDown(const QString& text);

    /// Replaces a marker made while recording by its edited form, or removes it.
    static void replaceMarker(std::vector<ZVMarker>& markers, const ZVMarker& old,
                              std::optional<ZVMarker> replacement);
    /// Adds the marker that the key asks for at the position, and answers whether it did.
    static bool addMarkerForKey(const QString& text, Frame position, std::vector<ZVMarker>& markers);
    /// "--" below 1e-10, else the level in decibels.
    static QString labelForValue(float level);

    ZVSoundRecorder& recorder() { return recorder_; }

signals:
    /// The take went into the document, or the recording ended without one.
    void finished(bool kept);

private:
    void begin();
    void makePlayer();
    void synchronizeRecording();
    void updateDisplay();
    void movePlayHead(Frame frame);
    void stopRecording();
    /// `landed` runs once a kept take is in the document, or has become a document of its own.
    void end(bool keep, const std::function<void()>& landed = {});
    void keepSound(const std::function<void()>& landed);
    void copySound(const SoundPtr& sound, const std::vector<ZVMarker>& markers,
                   const std::function<void()>& landed);
    /// A take, recording or waiting in the panel, that is in the document only once it is kept.
    bool holdsTake() const;
    void showFailure(const QString& reason);
    QDialog* makePanel();

    ZVSoundDocument& document_;
    QPointer<QWidget> window_;
    ZVSoundRecorder recorder_;
    std::vector<ZVMarker> markers_;

    QPointer<QDialog> panel_;
    /// The panel of a recording that has ended, until it has slid away.
    QPointer<QDialog> ending_;
    QLabel* time_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    RecordingMeters* meters_ = nullptr;
    RecordingVolumes* volumes_ = nullptr;
    float peakValues_[2] = {};
    QTimer timer_;
    /// The input failed, which stopped the take.
    bool failed_ = false;

    QMetaObject::Connection streamTitles_;
    std::unique_ptr<ZVMixerPlayer> player_;
    double rate_ = 44100;
    double factor_ = 1;
    bool newTrack_ = false;
    bool synchronized_ = false;
    Frame extraLength_ = 0;
    Frame offset_ = 0;
    std::optional<Frame> pausedAt_;
};
