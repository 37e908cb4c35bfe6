// Selecting, going to a time, and splitting and joining clips.

#include "app/document/Selection.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/SettingsForm.h"
#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVSoundUnitManager.h"

#include <QLineEdit>

namespace selection {

ZVSoundSelection mappedToTrack(const ClipLayout& clips, Frame offset, Frame documentStart, Frame length)
{
    const Frame start = documentStart - offset;
    ZVSoundSelection fromStart = clips.extendSelection(ZVSoundSelection::caret(start), length);
    fromStart.setStart(start);
    ZVSoundSelection toEnd = clips.extendSelection(ZVSoundSelection::caret(start + length), length);
    toEnd = {toEnd.start(), start + length};
    return fromStart.length() > toEnd.length() ? fromStart : toEnd;
}

ZVSoundSelection goneTo(const ZVSoundSelection& current, Frame time, bool extend)
{
    if (!extend)
        return ZVSoundSelection::caret(time, current.mask());
    if ((current.start() + current.end()) / 2 < time)
        return {current.start(), time, current.mask()};
    return {time, current.end(), current.mask()};
}

ZVSoundSelection adjusted(const ZVSoundSelection& wanted, const ClipLayout& clips, Frame offset,
                          const ZVSoundSelection& old, Frame documentLength)
{
    if (documentLength == 0)
        return {};
    Frame b = wanted.start();
    Frame c = wanted.end();
    if (wanted.isEmpty()) {
        if (b < -offset)
            return ZVSoundSelection::caret(-offset, wanted.mask());
        return wanted;
    }
    const Frame d = old.start();
    const Frame e = old.end();
    const Frame f = (d + e) / 2;
    if (!clips.posInGap(f)) {
        Frame lo = clips.gapEndBefore(f);
        Frame hi = clips.gapStartAfter(f);
        if (lo == hi) {
            if (c > e) {
                hi = clips.gapStartAfter(f + 1);
            } else {
                hi = lo;
                lo = clips.gapEndBefore(f - 1);
            }
        }
        const auto clamped = [&](Frame frame) { return std::min(std::max(frame, lo), hi); };
        return {clamped(b), clamped(c), wanted.mask()};
    }
    const Frame both = old.isEmpty() ? (std::abs(b - d) > std::abs(c - d) ? b : c) : f;
    return ZVSoundSelection::caret(both);
}

bool canMoveFirstClip(Frame offset, bool anotherStartsAtZero)
{
    return offset > 0 || anotherStartsAtZero;
}

bool canMoveClip(const ClipLayout& clips, Frame location, bool firstMayMove)
{
    if (clips.posInGap(location))
        return false;
    if (firstMayMove)
        return true;
    Frame firstUnlocked = (Frame(1) << 56) - 1;
    for (const Gap& gap : clips.gaps()) {
        if (!gap.locked) {
            firstUnlocked = gap.pos;
            break;
        }
    }
    return firstUnlocked < location;
}

} // namespace selection

namespace {

constexpr auto locationSettingsKey = "ZVLocationSettings";
constexpr auto timeKey = "time";

/// Asks for a time, in the person's unit.
class GoToDialog final : public ZVEffectController {
public:
    GoToDialog(Frame location, double rate)
        : ZVEffectController(localized("Go to"), locationSettingsKey)
        , rate_(rate)
    {
        field_ = form().addText(timeKey, "Time");
        // Always the caret's time to begin with, whatever was entered last.
        doSetSettings({{timeKey, ZVSoundUnitManager::sharedInstance().stringForLength(location, rate)}});
    }

    Frame location() const
    {
        return ZVSoundUnitManager::sharedInstance().lengthForString(field_->text(), rate_);
    }

private:
    double rate_;
    QLineEdit* field_;
};

} // namespace

bool ZVSoundDocument::canMoveFirstClip(const TrackPtr& track) const
{
    const bool another = std::ranges::any_of(
        tracks_, [&](const TrackPtr& each) { return each != track && each->offset() == 0; });
    return selection::canMoveFirstClip(track->offset(), another);
}

bool ZVSoundDocument::canMoveClip(const TrackPtr& track, Frame location) const
{
    return selection::canMoveClip(track->clips(), location, canMoveFirstClip(track));
}

ZVSoundSelection ZVSoundDocument::adjustSelection(const ZVSoundSelection& wanted, const TrackPtr& track,
                                                  std::optional<ZVSoundSelection> old) const
{
    return selection::adjusted(wanted, track->clips(), track->offset(),
                               old.value_or(track->sound().selection()), length());
}

void ZVSoundDocument::mapSelectionToAll()
{
    if (!currentTrack_)
        return;
    const ZVSoundSelection chosen = currentTrack_->sound().selection();
    const Frame start = currentTrack_->offset() + chosen.start();
    for (const TrackPtr& track : tracks_)
        track->sound().setSelection(
            selection::mappedToTrack(track->clips(), track->offset(), start, chosen.length()));
}

void ZVSoundDocument::goTo(bool extend)
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    auto dialog =
        std::make_unique<GoToDialog>(track->sound().selection().start(), track->sound().quality().rate);
    presentDialog(std::move(dialog), mainWindow(), [track, extend](GoToDialog& chosen) {
        track->sound().setSelection(selection::goneTo(track->sound().selection(), chosen.location(), extend));
    });
}

void ZVSoundDocument::splitClip()
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    // Only the clips change; not a sample moves.
    const ZVSoundSelection chosen = track->sound().selection();
    const UndoGroup step(&undo_, localized("Split Clip"));
    track->splitAt(chosen.start());
    if (!chosen.isEmpty())
        track->splitAt(chosen.end());
}

void ZVSoundDocument::joinClips(ClipJoin which)
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    if (which == ClipJoin::All)
        return track->setGaps({}, localized("Join Clips"));
    const ZVSoundSelection chosen = track->sound().selection();
    const ClipLayout clips = track->clips();
    if (clips.posInGap(chosen.start()))
        return;
    const auto gap =
        which == ClipJoin::After ? clips.gapAfter(chosen.start()) : clips.gapBefore(chosen.end());
    if (gap)
        track->removeGap(*gap);
}

void ZVSoundDocument::registerSelectionCommands()
{
    const auto withTrack = [this] { return currentTrack_ != nullptr; };
    handleDocumentCommand(
        command::selectAll,
        [this] {
            ZVSound& sound = currentTrack_->sound();
            ZVSoundSelection wanted = currentTrack_->extendedSelection();
            // A selection that no clip widens takes in the whole track.
            if (wanted.start() == sound.selection().start() && wanted.end() == sound.selection().end())
                wanted = {0, sound.length()};
            sound.setSelection(wanted);
        },
        [this] { return currentTrack_ && currentTrack_->extendedSelection().length() > 0; });
    handleDocumentCommand(
        command::mapToAll, [this] { mapSelectionToAll(); }, [this] { return tracks_.size() > 1; });
    handleDocumentCommand(
        command::goTo, [this] { goTo(false); }, withTrack);
    handleDocumentCommand(
        command::extendTo, [this] { goTo(true); }, withTrack);
    // Clips are split and joined by hand, outside a task.
    const auto notInGap = [this] {
        return mayEditByHand() && currentTrack_ && currentTrack_->sound().length() > 0
               && !currentTrack_->clips().posInGap(currentTrack_->sound().selection().start());
    };
    handleDocumentCommand(
        command::insertGap, [this] { splitClip(); }, notInGap);
    handleDocumentCommand(
        command::joinClipBefore, [this] { joinClips(ClipJoin::Before); },
        [this, notInGap] {
            return notInGap() && currentTrack_->clips().gapBefore(currentTrack_->sound().selection().end());
        });
    handleDocumentCommand(
        command::joinClipAfter, [this] { joinClips(ClipJoin::After); },
        [this, notInGap] {
            return notInGap() && currentTrack_->clips().gapAfter(currentTrack_->sound().selection().start());
        });
    handleDocumentCommand(
        command::joinAllClips, [this] { joinClips(ClipJoin::All); },
        [this] { return mayEditByHand() && currentTrack_ && !currentTrack_->gaps().isEmpty(); });
}
