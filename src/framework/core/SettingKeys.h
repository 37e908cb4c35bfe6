#pragma once

/// The keys of the settings store that more than one folder uses. A key that only one class reads is
/// a constant beside that class.
namespace setting {

// Editing and storage
inline constexpr auto undoDepth = "ZVUndoDepth";
inline constexpr auto maxRAMUsage = "ZVMaxRAMUsage";
inline constexpr auto tempFilesVolumeUUID = "ZVTempFilesVolumeUUID";
inline constexpr auto noNetworkedVolumes = "ZVNoNetworkedVolumes";
inline constexpr auto defaultRate = "ZVDefaultRate";
inline constexpr auto defaultDepth = "ZVDefaultDepth";
inline constexpr auto defaultChannels = "ZVDefaultChannels";
inline constexpr auto markerName = "ZVMarkerName";
inline constexpr auto markerColor = "ZVMarkerColor";
inline constexpr auto fadingType = "ZVFadingType";
inline constexpr auto fadingTime = "ZVFadingTime";

// Time display
inline constexpr auto displayFormat = "ZVDisplayFormat";
inline constexpr auto displayUnit = "ZVDisplayUnit";
inline constexpr auto defaultRythm = "ZVDefaultRythm";

// Playback
inline constexpr auto outputDevice = "ZVOutputDevice";
inline constexpr auto outputMap = "ZVOutputMap";
inline constexpr auto inputMap = "ZVInputMap";
inline constexpr auto highQuality = "ZVHighQuality";

// Files
inline constexpr auto defaultFormat = "ZVDefaultFormat";
inline constexpr auto noDither = "ZVNoDither";

// Colours, for `ZVKorvaneController::colorForKey`
inline constexpr auto backgroundColor = "ZVBackgroundColor";
inline constexpr auto selectedTrackColor = "ZVSelectedTrackColor";
inline constexpr auto shadeColor = "ZVShadeColor";
inline constexpr auto waveformColor = "ZVWaveformColor";
inline constexpr auto selectionColor = "ZVSelectionColor";
inline constexpr auto insertionColor = "ZVInsertionColor";
inline constexpr auto playbackColor = "ZVPlaybackColor";
inline constexpr auto volumesColor = "ZVVolumesColor";

// Views
inline constexpr auto showMarkers = "ZVShowMarkers";
inline constexpr auto showVolumes = "ZVShowVolumes";
inline constexpr auto showEnvelope = "ZVShowEnvelope";
inline constexpr auto canZoomNew = "ZVCanZoomNew";

} // namespace setting
