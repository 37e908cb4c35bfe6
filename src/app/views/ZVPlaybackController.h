#pragma once

#include "platform/devices/AudioBlock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class ZVPlaying;

/// The transport of one document: it polls the player 120 times a second while it plays, publishes the
/// play position and the levels, wraps or ends playback at the end of the range, and steps forward
/// and back. Main thread.
class ZVPlaybackController final : public QObject {
    Q_OBJECT

public:
    explicit ZVPlaybackController(QObject* parent = nullptr);
    ~ZVPlaybackController() override;

    /// Not owned: set another, or none, before the player goes.
    void setPlayer(ZVPlaying* player);
    ZVPlaying* player() const { return player_; }

    void setRate(float rate) { rate_ = rate; }
    float rate() const { return rate_; }
    void setBeats(float beats) { beats_ = beats; }
    float beats() const { return beats_; }
    /// The played range, [first, last), in document frames.
    void setFirstPos(Frame frame) { firstPos_ = frame; }
    void setLastPos(Frame frame) { lastPos_ = frame; }
    void setDoLoop(bool loop) { doLoop_ = loop; }

    Frame playerPos() const { return playerPos_; }
    /// Moves playback there.
    void setPlayerPos(Frame frame);
    /// In octaves: 2 to that power times the normal speed.
    float playerSpeed() const { return playerSpeed_; }
    void setPlayerSpeed(float octaves);

    float leftVolume() const { return leftVolume_; }
    float rightVolume() const { return rightVolume_; }

    bool isRunning() const { return timer_.isActive(); }
    /// What the position field shows: elapsed, or what remains to the end of the range.
    bool remainDisplay() const { return remainDisplay_; }
    void toggleRemainDisplay();
    Frame remainingPos() const;
    Frame displayedPos() const { return remainDisplay_ ? remainingPos() : playerPos_; }
    QString positionText() const;

    void fastForward();
    void fastRewind();

    /// Sent by the player when it starts and once it has stopped.
    void makeTimer();
    void releaseTimer();
    void updatePlayerPos();

signals:
    void playerPosChanged(Frame frame);
    void runningChanged(bool running);
    void levelsChanged(float left, float right);
    void positionTextChanged();

private:
    void setMyPlayerPos(Frame frame);
    /// Keeps jumps at least that far apart without blocking: a jump that comes sooner waits.
    void paced(double seconds, std::function<void()> jump);

    ZVPlaying* player_ = nullptr;
    QTimer timer_;
    QTimer pacing_;
    std::function<void()> pendingJump_;
    QElapsedTimer sinceJump_;
    Frame playerPos_ = 0;
    float playerSpeed_ = 0;
    float leftVolume_ = 0;
    float rightVolume_ = 0;
    Frame lastPos_ = 0;
    Frame firstPos_ = 0;
    float rate_ = 44100;
    float beats_ = 0;
    bool doLoop_ = false;
    bool remainDisplay_ = false;
};
