#include "framework/model/ZVMarkerList.h"

#include "framework/core/CMark.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

#include <QPointer>

namespace {

Markers sorted(Markers markers)
{
    if (!std::ranges::is_sorted(markers, {}, &ZVMarker::position))
        std::ranges::stable_sort(markers, {}, &ZVMarker::position);
    return markers;
}

/// The markers at one position, in a list sorted by position.
template <typename List>
auto atPosition(List& markers, Frame position)
{
    struct Before {
        bool operator()(const ZVMarker& marker, Frame frame) const { return marker.position < frame; }
        bool operator()(Frame frame, const ZVMarker& marker) const { return frame < marker.position; }
    };
    return std::equal_range(markers.begin(), markers.end(), position, Before{});
}

/// Each unwanted marker takes away one that equals it.
Markers without(const Markers& markers, const Markers& unwanted)
{
    std::vector<bool> removed(markers.size());
    for (const ZVMarker& marker : unwanted) {
        const auto [first, last] = atPosition(markers, marker.position);
        for (auto candidate = first; candidate != last; ++candidate) {
            const auto index = std::size_t(candidate - markers.begin());
            if (!removed[index] && *candidate == marker) {
                removed[index] = true;
                break;
            }
        }
    }

    Markers kept;
    for (std::size_t index = 0; index < markers.size(); ++index) {
        if (!removed[index])
            kept.push_back(markers[index]);
    }
    return kept;
}

Markers joined(Markers markers, const Markers& more)
{
    markers.insert(markers.end(), more.begin(), more.end());
    return markers;
}

Markers shifted(Markers markers, Frame frames)
{
    for (ZVMarker& marker : markers)
        marker.shiftBy(frames);
    return markers;
}

} // namespace

ZVMarker defaultMarkerAt(Frame position)
{
    return {position, defaults().stringForKey(setting::markerName),
            ZVMarker::shownColorIndex(defaults().intForKey(setting::markerColor))};
}

void saveMarker(const ZVMarker& marker)
{
    MarkPrefs pattern = AnalyzeMarker(marker.name);
    ++pattern.value;
    defaults().setValue(setting::markerName, CreateMarker(pattern));
    defaults().setValue(setting::markerColor, marker.colorIndex);
}

ZVMarkerList::ZVMarkerList(Markers markers)
    : markers_(sorted(std::move(markers)))
{
}

std::size_t ZVMarkerList::firstFrom(Frame frame) const
{
    return std::size_t(std::ranges::lower_bound(markers_, frame, {}, &ZVMarker::position) - markers_.begin());
}

Markers ZVMarkerList::markersFrom(Frame from, Frame to) const
{
    return {markers_.data() + firstFrom(from), markers_.data() + firstFrom(std::max(from, to))};
}

std::optional<ZVMarker> ZVMarkerList::markerBefore(Frame frame) const
{
    const std::size_t next = firstFrom(frame);
    return next > 0 ? std::optional(markers_[next - 1]) : std::nullopt;
}

std::optional<ZVMarker> ZVMarkerList::markerAfter(Frame frame) const
{
    const auto next = std::ranges::upper_bound(markers_, frame, {}, &ZVMarker::position);
    return next != markers_.end() ? std::optional(*next) : std::nullopt;
}

ZVMarker ZVMarkerList::markerAt(Frame position) const
{
    ZVMarker marker = defaultMarkerAt(position);
    if (const auto previous = markerBefore(position))
        marker.colorIndex = previous->colorIndex;

    MarkPrefs pattern = AnalyzeMarker(marker.name);
    for (const ZVMarker& other : markers_) {
        if (const MarkPrefs used = AnalyzeMarker(other.name);
            used.before == pattern.before && used.after == pattern.after)
            pattern.value = std::max(pattern.value, used.value + 1);
    }
    marker.name = CreateMarker(pattern);
    return marker;
}

void ZVMarkerList::addMarker(const ZVMarker& marker)
{
    const Markers there = markersFrom(marker.position, marker.position + 1);
    if (std::ranges::find(there, marker) == there.end())
        splice(firstFrom(marker.position) + there.size(), 0, {marker}, localized("Add Marker"));
}

void ZVMarkerList::addMarkers(const Markers& markers)
{
    install(joined(markers_, markers), localized("Add Markers"));
}

void ZVMarkerList::removeMarker(const ZVMarker& marker)
{
    const auto [first, last] = atPosition(markers_, marker.position);
    if (const auto found = std::find(first, last, marker); found != last)
        splice(std::size_t(found - markers_.begin()), 1, {}, localized("Remove Marker"));
}

void ZVMarkerList::removeMarkers(const Markers& markers)
{
    install(without(markers_, markers), localized("Remove Markers"));
}

void ZVMarkerList::replaceMarker(const ZVMarker& old, const ZVMarker& marker)
{
    Markers next = markers_;
    if (const auto found = std::ranges::find(next, old); found != next.end())
        *found = marker;
    install(std::move(next), localized("Modify Marker"));
}

void ZVMarkerList::replaceMarkers(const Markers& old, const Markers& markers)
{
    install(joined(without(markers_, old), markers), localized("Modify Markers"));
}

void ZVMarkerList::replaceMarkersWith(Markers markers)
{
    install(std::move(markers), localized("Modify Markers"));
}

void ZVMarkerList::clearMarkers(const ZVSoundSelection& range)
{
    const UndoGroup group(undoManager_, localized("Remove Markers"));
    const std::size_t first = firstFrom(range.start());
    splice(first, firstFrom(range.end()) - first, {}, {});
    shift(first, -range.length());
}

void ZVMarkerList::insertMarkers(const Markers& markers, const ZVSoundSelection& range)
{
    const UndoGroup group(undoManager_, localized("Add Markers"));
    shift(firstFrom(range.start()), range.length());
    if (!markers.empty())
        addMarkers(shifted(markers, range.start()));
}

void ZVMarkerList::followSwap(const ZVSoundSelection& range, Frame newLength, bool stretchInner)
{
    if (newLength == range.length())
        return;

    Markers inner;
    if (stretchInner && newLength > 0)
        inner = shifted(markersFrom(range.start(), range.end()), -range.start());
    for (ZVMarker& marker : inner)
        marker.multiplyBy(double(newLength) / double(range.length()));

    const UndoGroup group(undoManager_, {});
    clearMarkers(range);
    insertMarkers(inner, {range.start(), range.start() + newLength});
}

void ZVMarkerList::install(Markers markers, const QString& undoName)
{
    // Only the stretch that differs goes into the history, which a long list would otherwise swell.
    markers = sorted(std::move(markers));
    const auto [oldFirst, newFirst] = std::ranges::mismatch(markers_, markers);
    const auto [oldLast, newLast] = std::mismatch(markers_.rbegin(), std::reverse_iterator(oldFirst),
                                                  markers.rbegin(), std::reverse_iterator(newFirst));
    splice(std::size_t(oldFirst - markers_.begin()), std::size_t(oldLast.base() - oldFirst),
           {newFirst, newLast.base()}, undoName);
}

void ZVMarkerList::splice(std::size_t index, std::size_t count, const Markers& markers,
                          const QString& undoName)
{
    if ((count == 0 && markers.empty()) || index + count > markers_.size())
        return;

    const auto first = markers_.begin() + std::ptrdiff_t(index);
    const auto last = first + std::ptrdiff_t(count);
    const UndoGroup group(undoManager_, undoName);
    registerUndo([index, added = markers.size(), old = Markers(first, last)](ZVMarkerList& list) {
        list.splice(index, added, old, {});
    });
    markers_.insert(markers_.erase(first, last), markers.begin(), markers.end());
    emit changed();
}

void ZVMarkerList::shift(std::size_t first, Frame frames)
{
    if (frames == 0 || first >= markers_.size())
        return;

    registerUndo([first, frames](ZVMarkerList& list) { list.shift(first, -frames); });
    for (ZVMarker& marker : std::span(markers_).subspan(first))
        marker.shiftBy(frames);
    emit changed();
}

void ZVMarkerList::registerUndo(std::function<void(ZVMarkerList&)> inverse)
{
    if (!undoManager_)
        return;
    auto ifAlive = [self = QPointer(this), inverse = std::move(inverse)] {
        if (self)
            inverse(*self);
    };
    undoManager_->registerUndo({}, std::move(ifAlive), ZVUndoManager::Change::Metadata);
}
