#pragma once

#include "framework/model/ZVSoundSelection.h"

#include <QList>

#include <optional>

/// Silence inside a sound that parts two clips. One of length 0 is a split.
struct Gap {
    Frame pos = 0;
    Frame length = 0;
    bool locked = false;

    Frame end() const { return pos + length; }
    bool operator==(const Gap&) const = default;
};

using Gaps = QList<Gap>;

/// Where a track's clips and gaps lie, in the track's frames. A value; copies are cheap.
class ClipLayout {
public:
    ClipLayout() = default;
    /// Sorts the gaps, cuts them to the length and merges those that touch.
    ClipLayout(Gaps gaps, Frame length);

    const Gaps& gaps() const { return gaps_; }
    Frame length() const { return length_; }

    /// Also before frame 0 and beyond the length.
    bool posInGap(Frame frame) const;
    /// The last gap that ends at or before the frame, and the first that starts after it.
    std::optional<Gap> gapBefore(Frame frame) const;
    std::optional<Gap> gapAfter(Frame frame) const;
    /// The start and the end of the frame's clip.
    Frame gapEndBefore(Frame frame) const;
    Frame gapStartAfter(Frame frame) const;

    /// 0, both edges of every gap, and the length: ascending, each once.
    std::vector<Frame> boundaries() const;
    /// The nearest of those strictly before or after the frame; else 0, or the length.
    Frame gapBoundaryBefore(Frame frame) const;
    Frame gapBoundaryAfter(Frame frame) const;

    /// Widened on both sides, but not beyond its clips. A caret in a gap stays as it is.
    ZVSoundSelection extendSelection(const ZVSoundSelection& selection, Frame frames) const;
    /// A range widened over the gaps it touches; for a caret, the clip or gap around it.
    ZVSoundSelection extendedSelection(const ZVSoundSelection& selection) const;

    /// The layout of the frames [from, to), counted from 0.
    ClipLayout slice(Frame from, Frame to) const;
    /// The layout once the range has given way to `newLength` frames of sound.
    ClipLayout replaced(const ZVSoundSelection& range, Frame newLength) const;
    ClipLayout withGap(const Gap& gap) const;
    /// The same proportions over another length.
    ClipLayout scaledTo(Frame length) const;

private:
    Gaps gaps_;
    Frame length_ = 0;
};
