#pragma once

#include "framework/formats/ZVSoundFormat.h"

/// What the formats whose chunks are our own code share: several tracks are saved as the channels of
/// one sound, and a dialog chooses how.
class ChunkedFormat : public ZVSoundFormat {
public:
    Properties properties() const override { return {.hasSettings = true}; }
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;
};
