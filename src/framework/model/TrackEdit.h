#pragma once

#include "framework/model/ZVTrack.h"

/// An edit of a track in the making. Its steps work on a draft, each on what the one before left, on
/// whatever thread made it; the track changes only in `commit`, which cannot fail. After a step has
/// thrown, the edit is only good for dropping. It holds the
/// document's access for as long as it lives.
///
///     TrackEdit edit(track, selection, task);
///     edit.clear(tail);
///     edit.clear(head);
///     edit.commit(localized("Crop"));
///
/// For one undo step over several tracks, commit their edits inside one `inMain` and one `UndoGroup`.
class TrackEdit {
public:
    /// Waits for access. `selection` is what an undo will show as selected.
    TrackEdit(TrackPtr track, const ZVSoundSelection& selection, ZVProcessing& task);

    /// The draft as it stands.
    const SoundData& data() const { return data_; }
    const ClipLayout& clips() const { return clips_; }
    const ZVSoundSelection& selection() const { return selection_; }

    /// Starts as the track's; 0 makes hard edges.
    Frame smartEditLength() const { return smartEditLength_; }
    void setSmartEditLength(Frame frames) { smartEditLength_ = frames; }

    /// Puts the material, converted if need be, in place of the range, and selects it.
    ///
    /// A caret outside the sound is bridged with a gap. Where the range leaves channels out, those stay as
    /// they are, and the others slide within their clip to fit the material.
    void replace(const ZVSoundSelection& range, const SoundData& material, const SwapOptions& options = {});
    /// Removes the range and leaves the caret there.
    void clear(const ZVSoundSelection& range);
    void silence(const ZVSoundSelection& range);
    void insertGap(Frame position, Frame length);
    /// An empty track first takes on the content's channels.
    void paste(const ZVSoundSelection& range, const ClipboardContent& content,
               ZVMarkerList* markersInto = nullptr);
    void select(const ZVSoundSelection& selection) { selection_ = selection; }

    /// Once, from any thread; waits for the main thread. The name is already localized.
    void commit(const QString& undoName);
    /// The edits of several tracks as one undo step, the same way.
    static void commit(const std::vector<std::unique_ptr<TrackEdit>>& edits, const QString& undoName);

private:
    /// What a step did to the timeline. The person may move envelope points and markers while the draft
    /// is made, so these are applied to them only when it is committed.
    struct Step {
        ZVSoundSelection range;
        Frame newLength = 0;
        SwapOptions options;
        /// The new frames are a gap.
        bool isGap = false;
        /// They only lengthen the track, and nothing in the document moves.
        bool isPadding = false;

        ClipLayout appliedTo(const ClipLayout& clips) const;
    };

    void addGap(Frame position, Frame length, bool isPadding);
    ZVSoundSelection bridgeTo(const ZVSoundSelection& range);
    Frame crossfadeAt(Frame position, Frame wanted) const;
    SoundData spliced(const ZVSoundSelection& range, const SoundData& material,
                      const SwapOptions& options) const;
    void takeSelectedChannels(const SoundData& edited, const ZVSoundSelection& range,
                              const SwapOptions& options);
    void record(SoundData edited, Step step);
    void silenceGapsIn(const ZVSoundSelection& range);
    void install();

    TrackPtr track_;
    ZVProcessing& task_;
    AccessGuard access_;
    ZVSoundSelection selectionBefore_;
    Frame smartEditLength_;

    SoundData data_;
    ClipLayout clips_;
    ZVSoundSelection selection_;
    Frame offsetShift_ = 0;
    std::optional<int> placementCode_;
    std::vector<Step> steps_;
};

/// The material in another quality, with the options' frames scaled to match.
SoundData prepareSoundForSwapping(const SoundData& material, SwapOptions& options,
                                  const ZVSoundQuality& quality, ZVProcessing& task);
