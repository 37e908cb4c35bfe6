#include "app/views/ZVPlaybackController.h"

#include "app/views/ValueTransformers.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVPlaying.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

constexpr auto remainDisplayKey = "ZVRemainDisplay";
constexpr double jumpSpacingSeconds = 0.04;

} // namespace

ZVPlaybackController::ZVPlaybackController(QObject* parent)
    : QObject(parent)
{
    remainDisplay_ = defaults().boolForKey(remainDisplayKey);
    beats_ = float(defaults().floatForKey(setting::defaultRhythm));
    timer_.setTimerType(Qt::PreciseTimer);
    // 1/120 s, as near as whole milliseconds come.
    timer_.setInterval(8);
    connect(&timer_, &QTimer::timeout, this, &ZVPlaybackController::updatePlayerPos);
    pacing_.setSingleShot(true);
    connect(&pacing_, &QTimer::timeout, this, [this] {
        if (auto jump = std::exchange(pendingJump_, {}))
            jump();
    });
    connect(&ZVSoundUnitManager::sharedInstance(), &ZVSoundUnitManager::changed, this,
            &ZVPlaybackController::positionTextChanged);
}

ZVPlaybackController::~ZVPlaybackController()
{
    setPlayer(nullptr);
}

void ZVPlaybackController::setPlayer(ZVPlaying* player)
{
    if (player_ && player_ != player) {
        player_->setStartMessage({});
        player_->setStopMessage({});
    }
    player_ = player;
    if (!player)
        return;
    QPointer<ZVPlaybackController> self(this);
    player->setStartMessage([self] {
        if (self)
            self->makeTimer();
    });
    player->setStopMessage([self] {
        if (self)
            self->releaseTimer();
    });
}

void ZVPlaybackController::setPlayerPos(Frame frame)
{
    setMyPlayerPos(frame);
    if (player_)
        player_->jumpTo(frame);
}

void ZVPlaybackController::setMyPlayerPos(Frame frame)
{
    if (frame == playerPos_)
        return;
    playerPos_ = frame;
    emit playerPosChanged(frame);
    emit positionTextChanged();
}

void ZVPlaybackController::setPlayerSpeed(float octaves)
{
    playerSpeed_ = octaves;
    if (player_)
        player_->setSpeed(octaves);
}

void ZVPlaybackController::toggleRemainDisplay()
{
    remainDisplay_ = !remainDisplay_;
    defaults().setValue(remainDisplayKey, remainDisplay_);
    emit positionTextChanged();
}

Frame ZVPlaybackController::remainingPos() const
{
    const Frame remaining = lastPos_ - playerPos_;
    return remaining < 1 ? 0 : remaining;
}

QString ZVPlaybackController::positionText() const
{
    return *::positionText(PositionValue{displayedPos(), rate_, beats_});
}

void ZVPlaybackController::makeTimer()
{
    if (timer_.isActive())
        return;
    timer_.start();
    emit runningChanged(true);
}

void ZVPlaybackController::releaseTimer()
{
    updatePlayerPos();
    leftVolume_ = rightVolume_ = 0;
    emit levelsChanged(0, 0);
    const bool wasRunning = timer_.isActive();
    timer_.stop();
    if (wasRunning)
        emit runningChanged(false);
}

void ZVPlaybackController::updatePlayerPos()
{
    if (!player_)
        return;
    leftVolume_ = player_->leftLevel() * 25;
    rightVolume_ = player_->rightLevel() * 25;
    emit levelsChanged(leftVolume_, rightVolume_);

    Frame position = player_->position();
    if (doLoop_) {
        if (lastPos_ == firstPos_) {
            setMyPlayerPos(firstPos_);
            player_->stop();
            return;
        }
        position = firstPos_ + (position - firstPos_) % (lastPos_ - firstPos_);
    }
    if (position < lastPos_) {
        setMyPlayerPos(position);
        return;
    }
    setMyPlayerPos(firstPos_);
    player_->stop();
}

void ZVPlaybackController::paced(double seconds, std::function<void()> jump)
{
    const double elapsed = sinceJump_.isValid() ? double(sinceJump_.nsecsElapsed()) / 1e9 : seconds;
    if (elapsed >= seconds && !pacing_.isActive()) {
        jump();
        sinceJump_.start();
        return;
    }
    // Key repeats that come faster are folded into one jump, taken when its time has come.
    pendingJump_ = [this, jump = std::move(jump)] {
        jump();
        sinceJump_.start();
    };
    if (!pacing_.isActive())
        pacing_.start(std::chrono::milliseconds(std::max<qint64>(1, qint64((seconds - elapsed) * 1000))));
}

void ZVPlaybackController::fastForward()
{
    if (!player_ || !player_->isPlaying())
        return;
    paced(jumpSpacingSeconds, [this] {
        if (player_ && player_->isPlaying())
            player_->jumpTo(Frame(double(player_->position()) + double(rate_) * 0.6));
    });
}

void ZVPlaybackController::fastRewind()
{
    if (!player_ || !player_->isPlaying()) {
        setMyPlayerPos(0);
        return;
    }
    paced(jumpSpacingSeconds, [this] {
        if (player_ && player_->isPlaying())
            player_->jumpTo(Frame(std::max(0.0, double(player_->position()) - double(rate_) * 0.7)));
    });
}
