#pragma once

#include "platform/devices/AudioBlock.h"

#include <functional>

/// What the transport needs of a player. Main thread.
class ZVPlaying {
public:
    virtual ~ZVPlaying() = default;

    virtual bool isPlaying() const = 0;
    /// Does nothing when not playing.
    virtual void stop() = 0;

    /// The document frame that is audible now. Cheap.
    virtual Frame position() const = 0;
    virtual void jumpTo(Frame position) = 0;

    virtual void setVolume(float gain) = 0;
    /// Plays at 2^octaves times the normal rate.
    virtual void setSpeed(float octaves) = 0;

    virtual float leftLevel() const = 0;
    virtual float rightLevel() const = 0;

    /// Called at the end of starting, and at the end of stopping, whatever stopped the player.
    virtual void setStartMessage(std::function<void()> message) = 0;
    virtual void setStopMessage(std::function<void()> message) = 0;
};
