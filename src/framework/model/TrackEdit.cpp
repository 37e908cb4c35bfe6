#include "framework/model/TrackEdit.h"

#include "framework/model/Crossfades.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/model/ZVSoundMerger.h"
#include "framework/model/ZVSoundReader.h"
#include "platform/system/Threads.h"

#include <cmath>

namespace {

constexpr int frontPairCode = 0;
constexpr int frontCentreCode = 2;

/// The material in the track's quality. For some channels only, material with all of the track's channels
/// keeps them in place, and any other is fitted to the selected ones.
SoundData fitted(const SoundData& material, SwapOptions& options, const ZVSoundQuality& quality,
                 const ZVSoundSelection& range, ZVProcessing& task)
{
    if (!range.leavesOutChannels(quality.channels) || material.quality().channels == quality.channels)
        return prepareSoundForSwapping(material, options, quality, task);

    const auto narrow = prepareSoundForSwapping(
        material, options, quality.withChannels(range.numberSelected(quality.channels)), task);
    return SoundData::fromSource(
        spreadToSelectedChannels(ZVSoundReader::readSound(narrow), range, quality.channels), quality, task);
}

Envelopes followStep(const Envelopes& envelopes, const ZVSoundSelection& range, Frame newLength,
                     const std::optional<Envelopes>& inner)
{
    return envelopes.changed([&](ZVVolumeList& envelope) {
        envelope.replace(range, newLength, inner ? &(*inner)[envelope.type()] : nullptr);
    });
}

void deliverMarkers(const SwapOptions& options, Frame position)
{
    if (!options.destinationMarkers || options.markers.empty())
        return;
    Markers markers = options.markers;
    for (ZVMarker& marker : markers)
        marker.shiftBy(position);
    options.destinationMarkers->addMarkers(markers);
}

} // namespace

SoundData prepareSoundForSwapping(const SoundData& material, SwapOptions& options,
                                  const ZVSoundQuality& quality, ZVProcessing& task)
{
    SoundData result = material.converted(quality, task);
    if (quality.rate != material.quality().rate) {
        const double ratio = double(quality.rate) / material.quality().rate;
        options.marginBefore = std::llround(double(options.marginBefore) * ratio);
        options.marginAfter = std::llround(double(options.marginAfter) * ratio);
        for (ZVMarker& marker : options.markers)
            marker.multiplyBy(ratio);
        if (options.envelopes)
            options.envelopes = options.envelopes->scaled(material.length(), result.length());
    }

    // An effect may have left less than its margins.
    if (const Frame margins = options.marginBefore + options.marginAfter; margins > result.length()) {
        options.marginBefore = options.marginBefore * result.length() / margins;
        options.marginAfter = result.length() - options.marginBefore;
    }
    return result;
}

ClipLayout TrackEdit::Step::appliedTo(const ClipLayout& clips) const
{
    if (options.keepsGaps && newLength == range.length())
        return clips;

    ClipLayout result = clips.replaced(range, newLength);
    if (isGap)
        return result.withGap({range.start(), newLength});
    if (options.ownClip)
        return result.withGap({range.start(), 0}).withGap({range.start() + newLength, 0});
    return result;
}

TrackEdit::TrackEdit(TrackPtr track, const ZVSoundSelection& selection, ZVProcessing& task)
    : track_(std::move(track))
    , task_(task)
    , access_(track_->startExclusiveAccess(task))
    , selectionBefore_(selection)
    , smartEditLength_(track_->smartEditLength())
    , data_(track_->sound().data())
    , clips_(track_->gaps(), data_.length())
    , selection_(selection)
{
}

void TrackEdit::replace(const ZVSoundSelection& wanted, const SoundData& material,
                        const SwapOptions& givenOptions)
{
    SwapOptions options = givenOptions;
    const SoundData ready = fitted(material, options, data_.quality(), wanted, task_);
    const Frame newLength = ready.length() - options.marginBefore - options.marginAfter;
    const ZVSoundSelection range = newLength > 0 ? bridgeTo(wanted) : wanted.clampedTo(data_.length());

    const SoundData edited = spliced(range, ready, options);
    if (range.leavesOutChannels(data_.quality().channels))
        takeSelectedChannels(edited, range, options);
    else
        record(edited, {range, newLength, options});

    selection_ = {range.start(), range.start() + newLength, range.mask()};
    if (options.keepsGaps)
        silenceGapsIn(selection_);
}

void TrackEdit::clear(const ZVSoundSelection& range)
{
    replace(range, SoundData(data_.quality()));
}

void TrackEdit::silence(const ZVSoundSelection& range)
{
    const auto target = range.clampedTo(data_.length());
    replace(target, SoundData(data_.quality(), target.length() + 2 * smartEditLength_),
            {.marginBefore = smartEditLength_, .marginAfter = smartEditLength_, .keepsGaps = true});
}

void TrackEdit::insertGap(Frame position, Frame length)
{
    addGap(std::clamp<Frame>(position, 0, data_.length()), length, false);
}

void TrackEdit::paste(const ZVSoundSelection& range, const ClipboardContent& content,
                      ZVMarkerList* markersInto)
{
    ZVSoundSelection target = range;
    if (const int channels = content.sound.quality().channels; data_.isEmpty()) {
        target.setAllChannels();
        if (channels != data_.quality().channels) {
            data_ = SoundData(data_.quality().withChannels(channels));
            placementCode_ = channels == 1 ? frontCentreCode : frontPairCode;
        }
    }

    SwapOptions options = content.options;
    options.destinationMarkers = markersInto;
    replace(target, content.sound, options);
}

void TrackEdit::addGap(Frame position, Frame length, bool isPadding)
{
    SoundData edited = data_;
    edited.replace(position, position, SoundData(data_.quality(), length));
    record(edited, {.range = ZVSoundSelection::caret(position),
                    .newLength = length,
                    .isGap = true,
                    .isPadding = isPadding});
}

ZVSoundSelection TrackEdit::bridgeTo(const ZVSoundSelection& range)
{
    if (range.isEmpty() && range.start() > data_.length()) {
        addGap(data_.length(), range.start() - data_.length(), true);
    } else if (range.isEmpty() && range.start() < 0) {
        // No track starts before the document does.
        if (const Frame lead = std::min(-range.start(), track_->offset() + offsetShift_); lead > 0) {
            addGap(0, lead, true);
            offsetShift_ -= lead;
        }
    }
    return range.clampedTo(data_.length());
}

Frame TrackEdit::crossfadeAt(Frame position, Frame wanted) const
{
    const auto caret = ZVSoundSelection::caret(position);
    const auto room = clips_.extendSelection(caret, std::min(wanted, smartEditLength_));
    return std::min(position - room.start(), room.end() - position);
}

SoundData TrackEdit::spliced(const ZVSoundSelection& range, const SoundData& material,
                             const SwapOptions& options) const
{
    const Frame start = range.start();
    const Frame end = range.end();
    const Frame newLength = material.length() - options.marginBefore - options.marginAfter;
    if (newLength == 0) {
        const Frame reach = crossfadeAt(end, crossfadeAt(start, smartEditLength_));
        return joinWithCrossfade(data_, start, data_, end, reach);
    }

    // The crossfades take the material's margins, beside the range and within its clip: the track turns
    // into the material before the range starts, and back after it ends. The range itself is the
    // material's own, however short it is.
    const auto room = [&](Frame position, Frame margin) {
        return clips_.extendSelection(ZVSoundSelection::caret(position), std::min(margin, smartEditLength_));
    };
    const Frame before = start - room(start, options.marginBefore).start();
    const Frame after = room(end, options.marginAfter).end() - end;
    const Frame materialStart = options.marginBefore;
    const Frame materialEnd = materialStart + newLength;

    SoundData result = data_.slice(0, start - before);
    if (before > 0)
        result.append(crossfaded(data_.slice(start - before, start),
                                 material.slice(materialStart - before, materialStart)));
    result.append(material.slice(materialStart, materialEnd));
    if (after > 0)
        result.append(
            crossfaded(material.slice(materialEnd, materialEnd + after), data_.slice(end, end + after)));
    result.append(data_.slice(end + after, data_.length()));
    return result;
}

void TrackEdit::takeSelectedChannels(const SoundData& edited, const ZVSoundSelection& range,
                                     const SwapOptions& options)
{
    // The stretch that differs: around the range, and on to the end of its clip if frames slide.
    const Frame growth = edited.length() - data_.length();
    const auto around = clips_.extendSelection(range, smartEditLength_);
    const Frame end = growth == 0 ? around.end() : clips_.extendSelection(range, data_.length()).end();

    const auto merger =
        std::make_shared<ZVSoundMerger>(ZVSoundReader::readSound(edited, around.start(), end + growth),
                                        ZVSoundReader::readSound(data_, around.start(), end), range);
    SoundData merged = data_;
    merged.replace(around.start(), end, SoundData::fromSource(merger, data_.quality(), task_));

    // Envelopes and markers stay with the channels that did not move.
    record(merged, {ZVSoundSelection::caret(end), std::max<Frame>(growth, 0)});

    // Sound may now lie where a gap was.
    const ZVSoundSelection written(range.start(), growth == 0 ? range.end() : std::max(end, end + growth));
    record(merged, {written,
                    written.length(),
                    {.keepsGaps = options.keepsGaps && growth == 0,
                     .markers = options.markers,
                     .destinationMarkers = options.destinationMarkers}});
}

void TrackEdit::record(SoundData edited, Step step)
{
    clips_ = step.appliedTo(clips_);
    data_ = std::move(edited);
    steps_.push_back(std::move(step));
}

void TrackEdit::silenceGapsIn(const ZVSoundSelection& range)
{
    for (const Gap& gap : clips_.gaps()) {
        if (gap.length > 0 && gap.pos < range.end() && gap.end() > range.start())
            data_.replace(gap.pos, gap.end(), SoundData(data_.quality(), gap.length));
    }
}

void TrackEdit::commit(const QString& undoName)
{
    inMain([&] {
        const UndoGroup group(track_->undoManager(), undoName);
        install();
    });
}

void TrackEdit::commit(const std::vector<std::unique_ptr<TrackEdit>>& edits, const QString& undoName)
{
    if (edits.empty())
        return;
    inMain([&] {
        const UndoGroup group(edits.front()->track_->undoManager(), undoName);
        for (const auto& edit : edits)
            edit->install();
    });
}

void TrackEdit::install()
{
    ZVTrack::Contents previous = track_->contents();
    previous.selection = selectionBefore_;

    ClipLayout clips(previous.gaps, previous.data.length());
    Envelopes envelopes = previous.envelopes.unpinnedFrom(clips);
    for (const Step& step : steps_) {
        clips = step.appliedTo(clips);
        envelopes = followStep(envelopes, step.range, step.newLength, step.options.envelopes);
    }

    if (placementCode_)
        track_->metadata().setValue(trackKey::type, *placementCode_);
    track_->exchangeContents({data_, selection_, clips.gaps(), envelopes.pinnedTo(clips)}, previous,
                             offsetShift_);

    for (const Step& step : steps_) {
        if (!step.isPadding)
            emit track_->swapped(step.range, step.newLength);
        deliverMarkers(step.options, track_->offset() + step.range.start());
    }
}
