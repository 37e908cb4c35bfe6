#pragma once

#include "app/recording/ZVSoundRecorder.h"
#include "framework/core/Metadata.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/ZVMarker.h"

#include <QDateTime>
#include <QTimer>

class ZVRecorderSource;
class ZVSoundFormat;

/// The standalone recorder: records from one chosen input into takes that open as a new document or
/// are saved to a file, whole, with their markers. Recording may wait for a moment or for sound, and
/// stop at a moment or after a silence. The engine runs, feeding the meters and the pre-roll, for as
/// long as the recorder lives. Main thread.
class ZVSoundRecorderDocument final : public QObject {
    Q_OBJECT

public:
    static constexpr auto qualityKey = "ZVRecordingQuality";
    static constexpr auto configurationKey = "ZVRecordingConfiguration";
    static constexpr auto additionalBufferKey = "ZVAdditionalBuffer";
    static constexpr auto additionalBufferDurationKey = "ZVAdditionalBufferDuration";
    /// What is kept before the start while the duration was never chosen.
    static constexpr double defaultAdditionalBufferSeconds = 2;
    static constexpr auto playThroughKey = "ZVPlayThrough";
    static constexpr auto inputDeviceSummaryKey = setting::inputDeviceSummary;

    /// The countdown's text for the seconds left.
    static QString countdownFor(double secondsLeft);

    /// Asks the person whether the take that was neither saved nor opened may go; true when it may.
    using DiscardQuestion = std::function<bool()>;

    explicit ZVSoundRecorderDocument(QObject* parent = nullptr);
    ~ZVSoundRecorderDocument() override;

    ZVSoundRecorder& recorder() { return recorder_; }
    ZVRecorderSource* source() const { return recorder_.recorder(); }
    void setDiscardQuestion(DiscardQuestion question) { discardQuestion_ = std::move(question); }

    // Set-up: each asks before it discards an unsaved take, and is refused while recording.

    const ZVSoundQuality& quality() const { return quality_; }
    bool setQuality(const ZVSoundQuality& quality);
    int configuration() const { return configuration_; }
    bool setConfiguration(int configuration);
    bool selectInput(const InputDescription& input);
    /// Follows `additionalBufferKey` and `additionalBufferDurationKey`.
    void updateDumping();

    // Recording.

    /// Starts a new take, after asking whether an unsaved one may go.
    void startRecording();
    void togglePause();
    void stopRecording();
    bool isRecording() const { return recorder_.isRecording(); }
    bool isPaused() const { return recorder_.isPaused(); }
    /// A finished take that was neither saved nor opened.
    bool hasUnsavedSound() const { return hasSound_ && !saved_; }
    bool hasSound() const { return hasSound_; }
    Frame currentLength() const { return recorder_.currentLength(); }
    const std::vector<ZVMarker>& markers() const { return markers_; }
    /// Makes the marker a key asks for, and offers to name it over the widget.
    bool processKeyDown(const QString& text, QWidget* editorParent = nullptr);

    // Waiting to start, and stopping by itself.

    /// Starts recording then; none stops the countdown.
    void setStartDate(std::optional<QDateTime> date);
    /// Starts recording at the first level above this; 0 stops waiting.
    void setStartLevel(float level);
    void setStopDate(std::optional<QDateTime> date);
    /// Stops recording once the level stayed at or below this for the seconds; 0 is off.
    void setStopLevel(float level, double seconds);
    /// What is armed now: each ends when it has started or stopped a take.
    bool hasStartDate() const { return startDate_.has_value(); }
    float startLevel() const { return startLevel_; }
    bool hasStopDate() const { return stopDate_.has_value(); }
    float stopLevel() const { return stopLevel_; }
    /// The countdown or the wait for sound; empty when neither runs.
    const QString& message() const { return message_; }

    // Meters, on the scale of the sources.

    float heldPeak(bool left) const { return heldPeaks_[left ? 0 : 1]; }
    void resetPeak(bool left);
    /// Both sides, as for a new input or a new take.
    void resetPeaks();

    // Results.

    /// The take as a new document, with its markers.
    void openSound();
    /// Writes every track of the take, with its markers and the tags, to the path in the format; throws
    /// `ZVError`.
    void saveTo(const QString& path, const ZVSoundFormat& format, ZVProcessing& task, Metadata metadata = {});

    /// Stops what runs, keeping the input's choices for the next recorder.
    void close();

signals:
    void stateChanged();
    void messageChanged(const QString& message);
    /// Runs with the meters, some thirty times a second.
    void tick();
    void failed(const QString& reason);

private:
    bool mayDiscard();
    void followSource();
    void onTick();
    void watchStart();
    void startWatched();
    void watchStop(float level);

    ZVSoundRecorder recorder_;
    ZVSoundQuality quality_;
    int configuration_ = 3;
    DiscardQuestion discardQuestion_;
    std::vector<ZVMarker> markers_;
    bool hasSound_ = false;
    std::atomic<bool> saved_ = false;

    QTimer timer_;
    std::optional<QDateTime> startDate_;
    std::optional<QDateTime> stopDate_;
    float startLevel_ = 0;
    float stopLevel_ = 0;
    double stopDuration_ = 1e20;
    std::optional<QDateTime> silentSince_;
    float heldPeaks_[2] = {};
    float timerPeak_ = 0;
    QString message_;
};
