#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// What the formats whose chunks are our own code share: several tracks are saved as the channels of
/// one sound unless the codec makes them a mix, and a dialog chooses how.
class ChunkedFormat : public ZVSoundFormat {
public:
    Properties properties() const override { return {.hasSettings = true}; }
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

protected:
    /// Whether a save with these settings mixes several tracks into one sound.
    virtual bool mixesTracks(const Metadata&) const { return false; }
};
