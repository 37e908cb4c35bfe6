#pragma once

#include "framework/playback/DevicePlayer.h"

/// Plays a range of a document: the sum of one source for each track.
///
/// It converts, reads ahead and loops by itself, so the sources are plain track readers that reach at least
/// as far as the range. `start` begins at `position` if that lies within the range, else at its first frame.
class ZVMixerPlayer final : public DevicePlayer {
    Q_OBJECT

public:
    explicit ZVMixerPlayer(QObject* parent = nullptr);

    /// Stops playing. Positions count in the frames of the first source.
    void setSources(std::vector<SourcePtr> sources);

    /// These take effect at once; `setRange` changes all three in one step.
    /// While looping, `position` stays within the range.
    using DevicePlayer::setRange;
    void setFirstPos(Frame position);
    void setLastPos(Frame position);
    void setDoLoop(bool loop);
};
