#pragma once

#include "app/recording/ZVRealTimeCapture.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

/// Shows a view of its own making in a borderless window over a whole screen, fading in and out over half
/// a second. A key leaves it. Main thread.
class ZVFullScreenController : public QObject {
    Q_OBJECT

public:
    static constexpr int fadeTickMilliseconds = 50;

    explicit ZVFullScreenController(QWidget* window = nullptr);
    ~ZVFullScreenController() override;

    QWidget* window() const { return window_; }
    virtual void setWindow(QWidget* window);

    void goFullScreen();
    void exitFullScreen();
    bool isFullScreen() const { return screenWindow_ != nullptr; }
    QWidget* screenWindow() const { return screenWindow_; }
    double fade() const { return fade_; }

protected:
    /// The view of the full-screen window; none in this base.
    virtual QWidget* fullScreenViewWithFrame(const QRect&) { return nullptr; }
    /// Keys of the window and of the full-screen window; true when taken.
    virtual bool keyDown(const QKeyEvent& event);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fading(bool in);

    QPointer<QWidget> window_;
    QPointer<QWidget> screenWindow_;
    double fade_ = 0;
    QTimer timer_;
    bool fadingIn_ = true;
    bool cursorHidden_ = false;
};

/// The base of a live display: it owns a capture, runs `update` on a background thread while its window
/// is active, offers the capture's inputs in a pop-up that follows the devices and the open documents,
/// and the space bar pauses it. Displays override the hooks.
class ZVRealTimeController : public ZVFullScreenController {
    Q_OBJECT

public:
    /// Keeps the window above others.
    static constexpr auto topKey = "ZVRealTimeTop";

    explicit ZVRealTimeController(std::unique_ptr<ZVRealTimeCapture> capture, QWidget* window = nullptr);
    ~ZVRealTimeController() override;

    void setWindow(QWidget* window) override;
    /// The pop-up that offers the inputs; filled at once.
    void setInputPopUp(QComboBox* popUp);
    void updateInputMenu();
    void selectInputSource(int index);

    ZVRealTimeCapture& recorder() const { return *recorder_; }
    bool canPlayThrough() const;
    bool isRunning() const { return running_; }
    bool isPaused() const { return paused_; }

signals:
    /// Whether the input can play through may have changed.
    void playThroughChanged();

protected:
    // Hooks of a display: the first two on the main thread, `update` on the update thread.
    virtual void startRunning() {}
    virtual void stopRunning() {}
    virtual void update() {}

    bool keyDown(const QKeyEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidBecomeKey();
    void windowWillClose();
    void runUpdates(const std::stop_token& stop);

    std::unique_ptr<ZVRealTimeCapture> recorder_;
    QPointer<QComboBox> input_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> paused_ = false;
    std::atomic<std::int64_t> uDelay_ = 0;
    std::jthread updater_;
};
