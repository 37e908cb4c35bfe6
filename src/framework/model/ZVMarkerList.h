#pragma once

#include "framework/core/ZVMarker.h"
#include "framework/model/ZVSoundSelection.h"
#include "framework/model/ZVUndoManager.h"

namespace setting {
/// The name and colour of the next new marker.
inline constexpr auto markerName = "ZVMarkerName";
inline constexpr auto markerColor = "ZVMarkerColor";
} // namespace setting

/// A new marker with the name and colour that the settings hold for the next one. Any thread.
ZVMarker defaultMarkerAt(Frame position);
/// Makes a marker that the person edited the model for new ones: its colour, and its name counted on.
void saveMarker(const ZVMarker& marker);

/// A document's markers, sorted by position, every change undoable. Main thread; workers take a copy of
/// `markers()`. Markers are found by value.
class ZVMarkerList final : public QObject {
    Q_OBJECT

public:
    explicit ZVMarkerList(Markers markers = {});

    ZVUndoManager* undoManager() const { return undoManager_; }
    void setUndoManager(ZVUndoManager* manager) { undoManager_ = manager; }

    const Markers& markers() const { return markers_; }
    int count() const { return int(markers_.size()); }

    /// Those in [from, to).
    Markers markersFrom(Frame from, Frame to) const;
    /// The nearest strictly before or after the frame.
    std::optional<ZVMarker> markerBefore(Frame frame) const;
    std::optional<ZVMarker> markerAfter(Frame frame) const;

    /// A new marker, not yet added, with the colour of the marker before it and the default name, counted
    /// on past those in the list.
    ZVMarker markerAt(Frame position) const;

    /// Does nothing if an equal marker is there.
    void addMarker(const ZVMarker& marker);
    void addMarkers(const Markers& markers);
    void removeMarker(const ZVMarker& marker);
    void removeMarkers(const Markers& markers);
    void removeMarkersFrom(Frame from, Frame to) { removeMarkers(markersFrom(from, to)); }
    void replaceMarker(const ZVMarker& old, const ZVMarker& marker);
    void replaceMarkers(const Markers& old, const Markers& markers);
    void replaceMarkersWith(Markers markers);

    /// The range's frames are gone: so are its markers, and later ones close up.
    void clearMarkers(const ZVSoundSelection& range);
    /// The range's frames are new: later markers make way, and these, counted from its start, are added.
    void insertMarkers(const Markers& markers, const ZVSoundSelection& range);
    /// Follows `ZVTrack::swapped`. If the length changed, the markers in the range are stretched to the
    /// new length, or else dropped.
    void followSwap(const ZVSoundSelection& range, Frame newLength, bool stretchInner);

signals:
    void changed();

private:
    std::size_t firstFrom(Frame frame) const;
    void install(Markers markers, const QString& undoName);
    void splice(std::size_t index, std::size_t count, const Markers& markers, const QString& undoName);
    void shift(std::size_t first, Frame frames);
    void registerUndo(std::function<void(ZVMarkerList&)> inverse);

    Markers markers_;
    ZVUndoManager* undoManager_ = nullptr;
};
