#pragma once

/// The keys of the settings store that more than one folder uses. A key that only one class reads is
/// a constant beside that class.
namespace setting {

// Editing and storage
inline constexpr auto undoDepth = "ZVUndoDepth";
inline constexpr auto maxRAMUsage = "ZVMaxRAMUsage";
inline constexpr auto tempFilesVolumeUUID = "ZVTempFilesVolumeUUID";
inline constexpr auto noNetworkedVolumes = "ZVNoNetworkedVolumes";
inline constexpr auto fadingType = "ZVFadingType";
inline constexpr auto nameTracks = "ZVNameTracks";
inline constexpr auto checkFaithfulness = "ZVCheckFaithfulness";
inline constexpr auto denoisingSensitivity = "ZVDenoisingSensitivity";
inline constexpr auto joinFilesRate = "ZVJoinFilesRate";
inline constexpr auto joinFilesBytes = "ZVJoinFilesBytes";
inline constexpr auto joinFilesChannels = "ZVJoinFilesChannels";

// Time display
inline constexpr auto displayFormat = "ZVDisplayFormat";
inline constexpr auto displayUnit = "ZVDisplayUnit";
inline constexpr auto defaultRhythm = "ZVDefaultRythm";

// Playback
inline constexpr auto outputDevice = "ZVOutputDevice";
inline constexpr auto outputMap = "ZVOutputMap";
inline constexpr auto inputMap = "ZVInputMap";
inline constexpr auto highQuality = "ZVHighQuality";
inline constexpr auto inputDeviceSummary = "ZVInputDeviceSummary";

// Recording
inline constexpr auto recordImmediately = "ZVRecordImmediately";
inline constexpr auto updateDisplayAfterRecording = "ZVUpdateDisplayAfterRecording";

// Files
inline constexpr auto defaultFormat = "ZVDefaultFormat";
inline constexpr auto mp3Settings = "ZVMp3Settings";

// Colours, for `ZVKorvaneController::colorForKey`
inline constexpr auto backgroundColor = "ZVBackgroundColor";
inline constexpr auto selectedTrackColor = "ZVSelectedTrackColor";
inline constexpr auto shadeColor = "ZVShadeColor";
inline constexpr auto waveformColor = "ZVWaveformColor";
inline constexpr auto selectionColor = "ZVSelectionColor";
inline constexpr auto insertionColor = "ZVInsertionColor";
inline constexpr auto playbackColor = "ZVPlaybackColor";
inline constexpr auto volumesColor = "ZVVolumesColor";
/// Appended to each colour's key, the key of that colour for the dark look.
inline constexpr auto darkSuffix = "-Dark";

// Views
inline constexpr auto showMarkers = "ZVShowMarkers";
inline constexpr auto showVolumes = "ZVShowVolumes";
inline constexpr auto showEnvelope = "ZVShowEnvelope";
inline constexpr auto canZoomNew = "ZVCanZoomNew";
inline constexpr auto minSizeView = "ZVMinSizeView";
inline constexpr auto fontSize = "ZVFontSize";
inline constexpr auto drawSelectionStatus = "ZVDrawSelectionStatus";
inline constexpr auto alwaysShowPlayback = "ZVAlwaysShowPlayback";
inline constexpr auto displayFollowsPlayback = "ZVDisplayFollowsPlayback";

// Selecting with the mouse
inline constexpr auto combinedSelection = "ZVCombinedSelection";
inline constexpr auto extendSelection = "ZVExtendSelection";

// The application
inline constexpr auto noUntitledSound = "ZVNoUntitledSound";

// Updates. The relauncher reads the new copy's location too.
inline constexpr auto checkForUpdates = "ZVCheckForUpdates";
inline constexpr auto checkFrequency = "ZVCheckFrequency";
inline constexpr auto downloadUpdates = "ZVDownloadUpdates";
inline constexpr auto lastCheckDateDisplay = "ZVLastCheckDateDisplay";
inline constexpr auto lastCheckStatus = "ZVLastCheckStatus";
inline constexpr auto installNewApplicationLocation = "ZVInstallNewApplicationLocation";

} // namespace setting
