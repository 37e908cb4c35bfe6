#pragma once

#include "framework/model/ReadableTrack.h"
#include "framework/pipeline/ZVAudioSource.h"

enum class Mixing {
    /// For saving: with the effects, as they are heard, since a file cannot keep them as effects. A lone
    /// track ignores its volume and muting, so that a file is never made quieter, or silent, by how it was
    /// being listened to.
    Plain,
    /// For bouncing: all that is heard, volume and muting too.
    AsHeard,
};

/// The tracks as they are now, with their envelopes, from document frame 0 to the end of the last.
///
/// The mix is mono when all tracks are mono, unpanned and of one placement code, and otherwise stereo. It is
/// in floats and is not clipped, but a lone track that nothing changes passes exactly, in its own format.
SourcePtr mixTracks(const ReadableTracks& tracks, Mixing mixing = Mixing::Plain);

/// The gain for every track that keeps each side of their plain mix from summing past 1, as down-mixes
/// do: a sound at full scale in every channel stays at full scale, and none clips. At most 1.
float mixDownGain(const ReadableTracks& tracks);
