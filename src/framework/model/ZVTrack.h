#pragma once

#include "framework/model/ReadableTrack.h"
#include "framework/model/ZVPasteboard.h"
#include "framework/model/ZVSound.h"
#include "framework/model/ZVUndoableMutableDictionary.h"

class QWidget;
class ZVTrack;

using TrackPtr = std::shared_ptr<ZVTrack>;
using Tracks = std::vector<TrackPtr>;

/// What a track needs of the document that holds it, which outlives the tasks that work on the track.
class TrackOwner {
public:
    virtual ~TrackOwner() = default;

    virtual ZVUndoManager& undoManager() = 0;
    virtual ExclusiveAccess& accessController() = 0;
    /// The parent for dialogs, if there is one.
    virtual QWidget* window() const { return nullptr; }
};

/// A sound placed in a document, with its clips, envelopes, effects and metadata. Always held by `TrackPtr`.
///
/// Any thread may read a track, and set up one that has no owner. With an owner the setters belong to the
/// main thread and register their undo. The edits that take a task run on any thread: each waits for
/// access, prepares aside, and commits as one undo step, or throws and has changed nothing. Edits of
/// several steps are made with `TrackEdit`.
class ZVTrack final : public QObject, public ReadableTrack, public std::enable_shared_from_this<ZVTrack> {
    Q_OBJECT

public:
    explicit ZVTrack(SoundPtr sound);
    static TrackPtr trackForSound(SoundPtr sound) { return std::make_shared<ZVTrack>(std::move(sound)); }
    static TrackPtr trackForSound(SoundData data)
    {
        return trackForSound(ZVSound::soundWithData(std::move(data)));
    }

    /// A track without owner that later edits do not disturb, as a save needs. It shares the effects.
    TrackPtr snapshot() const;
    /// A track like this one around other samples, with copies of the effects. Offset, gaps and envelopes
    /// are scaled to the samples' rate and length.
    TrackPtr copyWithSound(SoundData data) const;
    TrackPtr convertToQuality(const ZVSoundQuality& quality, ZVProcessing& task) const;

    // Ownership

    void setOwner(TrackOwner* owner);
    /// Null without an owner.
    ZVUndoManager* undoManager() const;
    QWidget* window() const;
    /// Waits for the task's turn at the owner's sound data; without an owner there is nothing to wait for.
    AccessGuard startExclusiveAccess(ZVProcessing& task) const;

    // Contents

    ZVSound& sound() const override { return *sound_; }
    const SoundPtr& sharedSound() const { return sound_; }

    Frame offset() const override { return offset_; }
    /// Not undoable: the document shifts its tracks together.
    void setOffset(Frame offset);
    /// Added to the offset on screen while the track is being dragged.
    Frame extraOffset() const { return extraOffset_; }
    /// The document's tempo, for the time display.
    float beats() const { return beats_; }
    void setBeats(float beats) { beats_ = beats; }

    ZVUndoableMutableDictionary& metadata() { return metadata_; }
    QVariantMap metadataObjects() const override { return metadata_.objects(); }

    TrackEffects effects() const override { return effects_.get(); }
    void setEffects(TrackEffects effects, const QString& undoName = {});
    /// Gives one of its effects new settings, as one undo step: what it renders is then what a save holds.
    void setEffectSettings(const std::shared_ptr<TrackEffect>& effect, const QVariantMap& settings,
                           const QString& undoName);
    /// Bypasses one of its effects or takes it back into the chain, as one undo step.
    void setEffectBypass(const std::shared_ptr<TrackEffect>& effect, bool bypass, const QString& undoName);

    // Envelopes. They always get a point at each clip boundary.

    Envelopes envelopes() const override { return envelopes_.get(); }
    void setEnvelopes(const Envelopes& envelopes, const QString& undoName = {});
    /// Replaces the envelope of that type.
    void setEnvelope(const ZVVolumeList& envelope, const QString& undoName = {});
    /// For the later steps of a drag, which the first step's undo covers.
    void setEnvelopeWithoutUndo(const ZVVolumeList& envelope);
    /// False for the points that pin the ends of the clips.
    bool canMoveVolume(const ZVVolume& point) const;

    // Gaps. `clips()` answers questions about them; none of these moves a frame.

    Gaps gaps() const override { return gaps_.get(); }
    void setGaps(const Gaps& gaps, const QString& undoName = {});
    /// Joins the clips on both sides; the gap's silence stays.
    void removeGap(const Gap& gap);
    void splitAt(Frame position);

    // Selections

    Frame smartEditLength() const;
    /// For material that was made `smartEditLength` longer at both ends.
    SwapOptions standardOptions() const;
    ZVSoundSelection extendedSelection() const { return clips().extendedSelection(sound_->selection()); }
    /// The selection, or the clip around the caret.
    ZVSoundSelection selectionForEffect() const;
    /// The range's frames as far as they belong to the clip at `position`, and silence for the rest.
    SourcePtr sourceFor(const ZVSoundSelection& range, Frame position) const;

    // Edits

    void clear(const ZVSoundSelection& range, ZVProcessing& task);
    void silence(const ZVSoundSelection& range, ZVProcessing& task);
    void insertGapOfLength(Frame length, Frame position, ZVProcessing& task);
    /// Puts the material, converted if need be, in place of the range, and selects it.
    void safeSwapWith(const ZVSoundSelection& range, const SoundData& material, ZVProcessing& task,
                      const QString& undoName, const SwapOptions& options = {});
    /// Makes the present samples an undo step, for a tool that goes on to write into `sound()` itself.
    /// Main thread, while no task has access.
    void registerUndo(const QString& undoName);

    // Clipboard. The markers to carry are the document's to add, in `ClipboardContent::options`.

    ClipboardContent copy(const ZVSoundSelection& range, ZVProcessing& task) const;
    ClipboardContent cut(const ZVSoundSelection& range, ZVProcessing& task);
    /// An empty track first takes on the content's channels.
    void paste(const ZVSoundSelection& range, const ClipboardContent& content, ZVProcessing& task,
               ZVMarkerList* markersInto = nullptr);

signals:
    void offsetChanged();
    void gapsChanged();
    void envelopesChanged();
    void effectsChanged();
    /// `newLength` frames took the range's place. Sent on the main thread inside the edit's undo group, so
    /// that what a listener registers is undone with it; undo and redo do not send it again.
    void swapped(const ZVSoundSelection& range, Frame newLength);

private:
    friend class TrackEdit;

    /// What an edit changes, and its undo brings back.
    struct Contents {
        SoundData data;
        ZVSoundSelection selection;
        Gaps gaps;
        Envelopes envelopes;
    };

    Contents contents() const;
    void exchangeContents(const Contents& next, const Contents& previous, Frame offsetShift);
    void setLayout(const Gaps& gaps, const Envelopes& envelopes, const QString& undoName);
    void storeLayout(const Gaps& gaps, const Envelopes& envelopes);
    void announceLayout(const Gaps& oldGaps, const Envelopes& oldEnvelopes);
    void registerInverse(std::function<void(ZVTrack&)> inverse);
    /// One undo step that changes an effect in place, with what sets it back.
    void changeEffect(const QString& undoName, const std::function<void()>& change,
                      std::function<void(ZVTrack&)> inverse);

    const SoundPtr sound_;
    ZVUndoableMutableDictionary metadata_;
    Shared<Gaps> gaps_;
    Shared<Envelopes> envelopes_;
    Shared<TrackEffects> effects_;
    std::atomic<Frame> offset_ = 0;
    std::atomic<Frame> extraOffset_ = 0;
    std::atomic<float> beats_ = 120;
    std::atomic<TrackOwner*> owner_ = nullptr;
};

inline ReadableTracks readable(const Tracks& tracks)
{
    return {tracks.begin(), tracks.end()};
}
