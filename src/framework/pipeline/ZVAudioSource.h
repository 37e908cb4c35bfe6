#pragma once

#include "platform/devices/AudioBlock.h"
#include "platform/devices/DKStreamDescription.h"

#include <QString>

#include <memory>

/// A link of the pull pipeline. Playback, effects, mixing and saving are all chains of sources.
///
/// One thread at a time starts, pulls, moves and stops a source; it is never the audio thread, so a
/// source may lock, allocate and read files. A source that fails throws.
class ZVAudioSource {
public:
    static constexpr Frame unknownLength = -1;

    virtual ~ZVAudioSource() = default;

    virtual DKStreamDescription format() const = 0;

    /// Prepares for pulling. Starting again after `stop` begins anew.
    virtual void start() {}
    /// Never throws.
    virtual void stop() {}

    /// Fills the start of the block, which has this source's channels, and returns the frames filled.
    /// Fewer than asked for means nothing; none means the end, unless the source is `starved`.
    virtual Frame retrieveData(AudioBlock block) = 0;

    /// Whether the last empty pull only means that a live source has nothing yet.
    virtual bool starved() const { return false; }

    virtual void jumpTo(Frame) {}
    virtual Frame currentPos() const { return 0; }

    /// The frames expected from start to end, or `unknownLength`.
    virtual Frame approximateFrames() const { return unknownLength; }
    /// Progress, from 0 to 1.
    virtual double approximatePos() const { return 0; }

    /// Names the task and the undo step when this source is applied to a track.
    const QString& effectName() const { return effectName_; }
    void setEffectName(QString name) { effectName_ = std::move(name); }

private:
    QString effectName_;
};

using SourcePtr = std::shared_ptr<ZVAudioSource>;

/// Keeps a source started for the length of a scope.
class RunningSource {
public:
    explicit RunningSource(ZVAudioSource& source)
        : source_(source)
    {
        source_.start();
    }
    ~RunningSource() { source_.stop(); }
    Q_DISABLE_COPY_MOVE(RunningSource)

private:
    ZVAudioSource& source_;
};

/// Pulls until the block is full or the source gives nothing, and returns the frames filled.
inline Frame fillBlock(ZVAudioSource& source, AudioBlock block)
{
    Frame filled = 0;
    while (filled < block.frames()) {
        const Frame pulled = source.retrieveData(block.from(filled));
        if (pulled == 0)
            break;
        filled += pulled;
    }
    return filled;
}

/// A source whose effect can be switched off while it is being heard. Any thread.
class Bypassable {
public:
    virtual ~Bypassable() = default;

    virtual bool bypass() const = 0;
    virtual void setBypass(bool) = 0;
};
