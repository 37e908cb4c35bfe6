#pragma once

#include "app/recording/InputDescription.h"
#include "app/recording/ZVRecorderSource.h"

#include <QMenu>
#include <QMutex>
#include <QObject>

#include <memory>
#include <span>
#include <thread>

class ZVAudioConverter;

/// Keeps the latest audio of one input for live displays: a background thread pulls the input, converted
/// to the capture's rate and channels, into one ring per channel, and a display copies out the latest
/// stretch, moved on smoothly by the time since the last pull. Main thread, but for `getSound`.
class ZVRealTimeCapture : public QObject {
    Q_OBJECT

public:
    static constexpr Frame initialBufferSize = 20'000;
    static constexpr Frame initialDelay = 1024;
    /// The text of an input list's separators, in `device.source`.
    static constexpr auto separator = "-";

    /// On the default input device. One or two channels.
    ZVRealTimeCapture(double rate, int channels);
    ~ZVRealTimeCapture() override;

    void start();
    void stop();
    /// Ends the pull thread, which it waits for, and drops the converter; the input keeps running.
    void pause();
    void restart();
    void flush();
    bool isRunning() const { return puller_.joinable(); }

    /// Copies the latest frames, at most `bufferSize` - 3 × `delay`, of each channel into its plane; the
    /// frames copied. Any thread.
    Frame getSound(std::span<float* const> planes, Frame frames);

    double rate() const { return rate_; }
    void setRate(double rate);
    int channels() const { return channels_; }
    void setChannels(int channels);
    Frame bufferSize() const { return bufferSize_; }
    void setBufferSize(Frame frames);
    Frame delay() const { return delay_; }

    const InputDescription& input() const { return input_; }
    /// Takes an entry of `inputList`; running goes on, on the new input.
    void setInput(const InputDescription& input);
    ZVRecorderSource* recorder() const { return recorder_.get(); }
    void setRecorder(std::unique_ptr<ZVRecorderSource> recorder);

    /// The input devices, a separator, the current document, and, when documents play to record, another
    /// separator and each of them.
    static std::vector<InputDescription> inputList();

signals:
    void changeInput();

private:
    void makeBuffers(Frame frames, int channels);
    void pullData(const std::stop_token& stop);

    std::unique_ptr<ZVRecorderSource> recorder_;
    InputDescription input_;
    std::shared_ptr<ZVAudioConverter> source_;
    double rate_ = 44100;
    int channels_ = 0;
    Frame bufferSize_ = 0;
    Frame delay_ = initialDelay;

    mutable QMutex lock_;
    // One plane of `bufferSize_` to a channel, one after the other. Guarded, with the next two, by the lock.
    std::vector<float> sounddata_;
    Frame pos_ = 0;
    std::int64_t time_ = 0;
    std::jthread puller_;
};

Q_DECLARE_METATYPE(InputDescription)
