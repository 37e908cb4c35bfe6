#include "app/recording/ZVRealTimeController.h"

#include "app/recording/ZVSoundSourceFactory.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "platform/devices/DKHardware.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QScreen>

ZVFullScreenController::ZVFullScreenController(QWidget* window)
{
    timer_.setInterval(fadeTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { fading(fadingIn_); });
    ZVFullScreenController::setWindow(window);
}

ZVFullScreenController::~ZVFullScreenController()
{
    delete screenWindow_.data();
    if (cursorHidden_)
        QApplication::restoreOverrideCursor();
}

void ZVFullScreenController::setWindow(QWidget* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

void ZVFullScreenController::goFullScreen()
{
    if (!cursorHidden_) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
        cursorHidden_ = true;
    }
    QScreen* screen = window_ && window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screenWindow_) {
        auto* shield = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        shield->setAttribute(Qt::WA_DeleteOnClose, false);
        shield->setScreen(screen);
        shield->setGeometry(screen->geometry());
        shield->setWindowOpacity(0);
        auto* layout = new QVBoxLayout(shield);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget* view = fullScreenViewWithFrame(QRect(QPoint(), screen->geometry().size())))
            layout->addWidget(view);
        shield->installEventFilter(this);
        screenWindow_ = shield;
    }
    fade_ = 0;
    screenWindow_->show();
    screenWindow_->raise();
    screenWindow_->activateWindow();
    fadingIn_ = true;
    timer_.start();
}

void ZVFullScreenController::exitFullScreen()
{
    if (!screenWindow_)
        return;
    fade_ = 1;
    fadingIn_ = false;
    timer_.start();
    if (cursorHidden_) {
        QApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
}

void ZVFullScreenController::fading(bool in)
{
    if (!screenWindow_) {
        timer_.stop();
        return;
    }
    fade_ += in ? 0.1 : -0.1;
    if (in && fade_ >= 0.999) {
        fade_ = 1;
        timer_.stop();
    } else if (!in && fade_ <= 0.001) {
        fade_ = 0;
        timer_.stop();
        screenWindow_->close();
        delete screenWindow_.data();
        return;
    }
    screenWindow_->setWindowOpacity(fade_);
}

bool ZVFullScreenController::keyDown(const QKeyEvent&)
{
    if (!isFullScreen())
        return false;
    exitFullScreen();
    return true;
}

bool ZVFullScreenController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == window_ || watched == screenWindow_))
        return keyDown(static_cast<const QKeyEvent&>(*event));
    return QObject::eventFilter(watched, event);
}

// Live displays

ZVRealTimeController::ZVRealTimeController(std::unique_ptr<ZVRealTimeCapture> capture, QWidget* window)
    : recorder_(std::move(capture))
{
    const auto later = [this] {
        QMetaObject::invokeMethod(
            this, [this] { updateInputMenu(); }, Qt::QueuedConnection);
    };
    connect(&DKHardware::shared(), &DKHardware::deviceListDidChange, this, later);
    connect(&ZVLocalStreamer::registry(), &ZVLocalStreamerRegistry::changeList, this, later);
    ZVRealTimeController::setWindow(window);
}

ZVRealTimeController::~ZVRealTimeController()
{
    running_ = false;
    updater_ = {};
}

void ZVRealTimeController::setWindow(QWidget* window)
{
    if (window && defaults().boolForKey(topKey))
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    ZVFullScreenController::setWindow(window);
}

void ZVRealTimeController::setInputPopUp(QComboBox* popUp)
{
    input_ = popUp;
    connect(popUp, &QComboBox::activated, this, &ZVRealTimeController::selectInputSource);
    updateInputMenu();
}

void ZVRealTimeController::updateInputMenu()
{
    if (!input_)
        return;
    const QSignalBlocker blocker(input_);
    input_->clear();
    int matched = -1;
    for (const InputDescription& entry : ZVRealTimeCapture::inputList()) {
        if (entry.device.source == ZVRealTimeCapture::separator && !entry.sourceFactory) {
            input_->insertSeparator(input_->count());
            continue;
        }
        input_->addItem(entry.device.source, QVariant::fromValue(entry));
        if (entry.sameInput(recorder_->input()))
            matched = input_->count() - 1;
    }
    if (matched < 0 && input_->count() > 0) {
        matched = 0;
        recorder_->setInput(input_->itemData(0).value<InputDescription>());
    }
    input_->setCurrentIndex(matched);
}

void ZVRealTimeController::selectInputSource(int index)
{
    const QVariant entry = input_ ? input_->itemData(index) : QVariant();
    if (entry.canConvert<InputDescription>())
        recorder_->setInput(entry.value<InputDescription>());
    emit playThroughChanged();
}

bool ZVRealTimeController::canPlayThrough() const
{
    const auto& factory = recorder_->input().sourceFactory;
    return factory && factory->canPlayThrough();
}

bool ZVRealTimeController::keyDown(const QKeyEvent& event)
{
    if (event.text().isEmpty())
        return false;
    if (event.text().at(0) == ' ') {
        paused_ = !paused_;
        return true;
    }
    return ZVFullScreenController::keyDown(event);
}

bool ZVRealTimeController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        if (event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
        else if (event->type() == QEvent::Close)
            windowWillClose();
    }
    return ZVFullScreenController::eventFilter(watched, event);
}

void ZVRealTimeController::windowDidBecomeKey()
{
    if (isFullScreen() || running_)
        return;
    running_ = true;
    recorder_->start();
    startRunning();
    updater_ = std::jthread([this](const std::stop_token& stop) { runUpdates(stop); });
}

void ZVRealTimeController::windowWillClose()
{
    if (isFullScreen() || !running_)
        return;
    running_ = false;
    updater_ = {};
    recorder_->stop();
    stopRunning();
}

void ZVRealTimeController::runUpdates(const std::stop_token& stop)
{
    if (uDelay_ < 1000)
        uDelay_ = 32'000;
    while (running_ && !stop.stop_requested()) {
        if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(32));
            continue;
        }
        const auto started = microsecondsSinceBoot();
        update();
        const auto left = uDelay_ - (microsecondsSinceBoot() - started);
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(left));
    }
}
