#include "framework/model/ZVTrack.h"

#include "framework/core/Strings.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/model/ZVSoundMerger.h"
#include "framework/model/ZVSoundReader.h"

#include <QCoreApplication>

#include <cmath>

namespace {

/// Prepares an edit and, unless the person cancelled meanwhile, commits it.
template <typename Prepare>
void runEdit(ZVTrack& track, const ZVSoundSelection& range, ZVProcessing& task, const QString& undoName,
             Prepare prepare)
{
    TrackEdit edit(track.shared_from_this(), range, task);
    prepare(edit);
    task.throwIfCancelled();
    edit.commit(undoName);
}

} // namespace

ZVTrack::ZVTrack(SoundPtr sound)
    : sound_(std::move(sound))
    , envelopes_(Envelopes().pinnedTo({{}, sound_->length()}))
{
    moveToThread(QCoreApplication::instance()->thread());
}

TrackPtr ZVTrack::snapshot() const
{
    const Contents now = contents();
    TrackPtr copy = trackForSound(now.data);
    copy->sound().setSelection(now.selection);
    copy->storeLayout(now.gaps, now.envelopes);
    copy->metadata().setObjects(metadataObjects());
    copy->setEffects(effects());
    copy->setOffset(offset());
    copy->setBeats(beats());
    return copy;
}

TrackPtr ZVTrack::copyWithSound(SoundData data) const
{
    TrackPtr copy = snapshot();
    const ClipLayout clips = copy->clips();
    const double ratio = double(data.quality().rate) / copy->sound().quality().rate;
    const Frame length = data.length();

    copy->sound().setData(std::move(data), {});
    copy->setLayout(clips.scaledTo(length).gaps(), copy->envelopes().scaled(clips.length(), length), {});
    copy->setOffset(std::llround(double(copy->offset()) * ratio));
    copy->setEffects(copyEffects(copy->effects()));
    return copy;
}

TrackPtr ZVTrack::convertToQuality(const ZVSoundQuality& quality, ZVProcessing& task) const
{
    return copyWithSound(sound_->data().converted(quality, task));
}

void ZVTrack::setOwner(TrackOwner* owner)
{
    owner_ = owner;
    metadata_.setUndoManager(undoManager());
}

ZVUndoManager* ZVTrack::undoManager() const
{
    TrackOwner* owner = owner_;
    return owner ? &owner->undoManager() : nullptr;
}

QWidget* ZVTrack::window() const
{
    const TrackOwner* owner = owner_;
    return owner ? owner->window() : nullptr;
}

AccessGuard ZVTrack::startExclusiveAccess(ZVProcessing& task) const
{
    TrackOwner* owner = owner_;
    return owner ? owner->accessController().accessWithTask(task) : AccessGuard();
}

void ZVTrack::setOffset(Frame offset)
{
    if (offset_.exchange(offset) != offset)
        emit offsetChanged();
}

void ZVTrack::setEffects(TrackEffects effects, const QString& undoName)
{
    const UndoGroup group(undoManager(), undoName);
    registerInverse([old = this->effects()](ZVTrack& track) { track.setEffects(old); });
    effects_.set(std::move(effects));
    emit effectsChanged();
}

void ZVTrack::setEffectSettings(const std::shared_ptr<TrackEffect>& effect, const QVariantMap& settings,
                                const QString& undoName)
{
    changeEffect(
        undoName, [&] { effect->setSettings(settings); },
        [effect, old = effect->settings(), undoName](ZVTrack& track) {
            track.setEffectSettings(effect, old, undoName);
        });
}

void ZVTrack::setEffectBypass(const std::shared_ptr<TrackEffect>& effect, bool bypass,
                              const QString& undoName)
{
    changeEffect(
        undoName, [&] { effect->setBypass(bypass); },
        [effect, old = effect->bypass(), undoName](ZVTrack& track) {
            track.setEffectBypass(effect, old, undoName);
        });
}

void ZVTrack::changeEffect(const QString& undoName, const std::function<void()>& change,
                           std::function<void(ZVTrack&)> inverse)
{
    const UndoGroup group(undoManager(), undoName);
    registerInverse(std::move(inverse));
    change();
    emit effectsChanged();
}

void ZVTrack::setEnvelopes(const Envelopes& envelopes, const QString& undoName)
{
    setLayout(gaps(), envelopes, undoName);
}

void ZVTrack::setEnvelope(const ZVVolumeList& envelope, const QString& undoName)
{
    Envelopes next = envelopes();
    next.set(envelope);
    setEnvelopes(next, undoName);
}

void ZVTrack::setEnvelopeWithoutUndo(const ZVVolumeList& envelope)
{
    Envelopes next = envelopes();
    next.set(envelope);
    storeLayout(gaps(), next.pinnedTo(clips()));
}

bool ZVTrack::canMoveVolume(const ZVVolume& point) const
{
    const ClipLayout layout = clips();
    return point.position > 0 && point.position <= layout.length() - 2
           && !std::ranges::binary_search(layout.boundaries(), point.position);
}

void ZVTrack::setGaps(const Gaps& gaps, const QString& undoName)
{
    setLayout(gaps, envelopes().unpinnedFrom(clips()), undoName);
}

void ZVTrack::removeGap(const Gap& gap)
{
    if (Gaps rest = gaps(); rest.removeOne(gap))
        setGaps(rest, localized("Merge Clip"));
}

void ZVTrack::splitAt(Frame position)
{
    if (const Gaps next = clips().withGap({position, 0}).gaps(); next != gaps())
        setGaps(next, localized("Split Clip"));
}

void ZVTrack::setLayout(const Gaps& gaps, const Envelopes& envelopes, const QString& undoName)
{
    const UndoGroup group(undoManager(), undoName);
    registerInverse([oldGaps = this->gaps(), oldEnvelopes = this->envelopes()](ZVTrack& track) {
        track.setLayout(oldGaps, oldEnvelopes, {});
    });
    const ClipLayout layout(gaps, sound_->length());
    storeLayout(layout.gaps(), envelopes.pinnedTo(layout));
}

void ZVTrack::storeLayout(const Gaps& gaps, const Envelopes& envelopes)
{
    const Gaps oldGaps = this->gaps();
    const Envelopes oldEnvelopes = this->envelopes();
    gaps_.set(gaps);
    envelopes_.set(envelopes);
    announceLayout(oldGaps, oldEnvelopes);
}

void ZVTrack::announceLayout(const Gaps& oldGaps, const Envelopes& oldEnvelopes)
{
    if (gaps() != oldGaps)
        emit gapsChanged();
    if (envelopes() != oldEnvelopes)
        emit envelopesChanged();
}

Frame ZVTrack::smartEditLength() const
{
    return ZVSmartEdits::lengthAtRate(sound_->quality().rate);
}

SwapOptions ZVTrack::standardOptions() const
{
    const Frame margin = smartEditLength();
    return {.marginBefore = margin, .marginAfter = margin};
}

ZVSoundSelection ZVTrack::selectionForEffect() const
{
    const ZVSoundSelection selection = sound_->selection();
    return selection.isEmpty() ? clips().extendedSelection(selection) : selection;
}

SourcePtr ZVTrack::sourceFor(const ZVSoundSelection& range, Frame position) const
{
    const SoundData data = sound_->data();
    const auto clip = clips().extendSelection(ZVSoundSelection::caret(position), data.length());

    SoundData material(data.quality(), clip.start() - range.start());
    material.append(data.slice(std::max(range.start(), clip.start()), std::min(range.end(), clip.end())));
    material.setLength(range.length());
    return ZVSoundReader::readSound(material);
}

void ZVTrack::clear(const ZVSoundSelection& range, ZVProcessing& task)
{
    runEdit(*this, range, task, localized("Delete"), [&](TrackEdit& edit) { edit.clear(range); });
}

void ZVTrack::silence(const ZVSoundSelection& range, ZVProcessing& task)
{
    runEdit(*this, range, task, localized("Generate Silence"), [&](TrackEdit& edit) { edit.silence(range); });
}

void ZVTrack::insertGapOfLength(Frame length, Frame position, ZVProcessing& task)
{
    runEdit(*this, ZVSoundSelection::caret(position), task, localized("Insert Gap"),
            [&](TrackEdit& edit) { edit.insertGap(position, length); });
}

void ZVTrack::safeSwapWith(const ZVSoundSelection& range, const SoundData& material, ZVProcessing& task,
                           const QString& undoName, const SwapOptions& options)
{
    runEdit(*this, range, task, undoName, [&](TrackEdit& edit) { edit.replace(range, material, options); });
}

void ZVTrack::registerUndo(const QString& undoName)
{
    const UndoGroup group(undoManager(), undoName);
    registerInverse(
        [previous = contents()](ZVTrack& track) { track.exchangeContents(previous, track.contents(), 0); });
}

ClipboardContent ZVTrack::copy(const ZVSoundSelection& range, ZVProcessing& task) const
{
    const AccessGuard access = startExclusiveAccess(task);
    const SoundData data = sound_->data();
    const Frame extra = smartEditLength();
    const auto target = range.clampedTo(data.length());
    const auto widened = clips().extendSelection(target, extra);

    SoundData copied = data.slice(widened.start(), widened.end());
    if (const ZVSoundQuality quality = data.quality(); range.leavesOutChannels(quality.channels)) {
        copied = SoundData::fromSource(pickSelectedChannels(ZVSoundReader::readSound(copied), range),
                                       quality.withChannels(range.numberSelected(quality.channels)), task);
    }

    const SwapOptions options{.marginBefore = target.start() - widened.start(),
                              .marginAfter = widened.end() - target.end(),
                              .envelopes = envelopes().slice(target.start(), target.end())};
    return {copied, options, extra};
}

ClipboardContent ZVTrack::cut(const ZVSoundSelection& range, ZVProcessing& task)
{
    const AccessGuard access = startExclusiveAccess(task);
    ClipboardContent content = copy(range, task);
    clear(range, task);
    return content;
}

void ZVTrack::paste(const ZVSoundSelection& range, const ClipboardContent& content, ZVProcessing& task,
                    ZVMarkerList* markersInto)
{
    runEdit(*this, range, task, localized("Paste"),
            [&](TrackEdit& edit) { edit.paste(range, content, markersInto); });
}

ZVTrack::Contents ZVTrack::contents() const
{
    return {sound_->data(), sound_->selection(), gaps(), envelopes()};
}

void ZVTrack::exchangeContents(const Contents& next, const Contents& previous, Frame offsetShift)
{
    registerInverse([previous, selection = next.selection, offsetShift](ZVTrack& track) {
        Contents now = track.contents();
        now.selection = selection;
        track.exchangeContents(previous, now, -offsetShift);
    });

    // All is in place before the first listener hears of any of it.
    const Gaps oldGaps = gaps();
    const Envelopes oldEnvelopes = envelopes();
    gaps_.set(next.gaps);
    envelopes_.set(next.envelopes);
    offset_ += offsetShift;
    sound_->setData(next.data, next.selection);

    announceLayout(oldGaps, oldEnvelopes);
    if (offsetShift != 0)
        emit offsetChanged();
}

void ZVTrack::registerInverse(std::function<void(ZVTrack&)> inverse)
{
    if (ZVUndoManager* manager = undoManager())
        manager->registerUndo({},
                              [self = shared_from_this(), inverse = std::move(inverse)] { inverse(*self); });
}
