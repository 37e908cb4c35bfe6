#pragma once

#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVAudioSource.h"

/// What an edit preview plays: frames of a sound and the fades at its ends.
struct PreviewPlan {
    /// Played one after the other.
    std::vector<std::pair<Frame, Frame>> ranges;
    Frame fadeIn = 0;
    Frame fadeOut = 0;
    Frame total() const;
};

/// The preview's length in seconds from the setting `previewSizeKey`; 0.5 when it is 0.01 or less.
double editPreviewSeconds();

/// A short piece at the start (or the end) of the selection, faded in and out over 5 ms at most.
PreviewPlan selectionPreview(Frame length, double rate, const ZVSoundSelection& selection, bool atEnd,
                             double seconds);
/// The sound around the selection, with the selection left out or kept in.
PreviewPlan editPreview(Frame length, double rate, const ZVSoundSelection& selection, bool withoutSelection,
                        double seconds);

/// The plan as a source over the track's sound, at the track's volume.
SourcePtr previewSource(const TrackPtr& track, const PreviewPlan& plan);
