#pragma once

#include "framework/ui/Commands.h"

/// The commands behind the menus, toolbars and context menus. One that only a plug offers is declared
/// with that plug. Shortcuts use Ctrl or a function key: bare letters belong to the views.
namespace command {

// Application
inline constexpr Command about{"about", "About Korvane Vell"};
inline constexpr Command showPreferences{"showPreferences", "Preferences...", "Ctrl+,"};
// In the preferences window's context menu.
inline constexpr Command showAllPreferencesByCategory{"sortByCategory", "Show All by Category"};
inline constexpr Command showAllPreferencesAlphabetically{"sortByAlphabet", "Show All Alphabetically"};
inline constexpr Command quit{"terminate", "Quit Korvane Vell", "Ctrl+Q"};

// File
inline constexpr Command newDocument{"newDocument", "New", "Ctrl+N"};
inline constexpr Command openDocument{"openDocument", "Open...", "Ctrl+O"};
inline constexpr Command clearRecentDocuments{"clearRecentDocuments", "Clear Menu"};
inline constexpr Command importRawData{"importRawData", "Import Raw Data..."};
inline constexpr Command joinFiles{"joinFiles", "Join Files..."};
inline constexpr Command recordSoundToFile{"recordSoundToFile", "New Recording...", "Ctrl+Alt+N"};
inline constexpr Command closeWindow{"performClose", "Close", "Ctrl+W"};
inline constexpr Command saveDocument{"saveDocument", "Save", "Ctrl+S"};
inline constexpr Command saveDocumentAs{"saveDocumentAs", "Save As...", "Ctrl+Shift+S"};
inline constexpr Command saveDocumentTo{"saveDocumentTo", "Save a Copy..."};
inline constexpr Command revertDocument{"revertDocumentToSaved", "Revert to Saved"};
inline constexpr Command exportTrack{"exportTrack", "Export Track..."};
inline constexpr Command saveSelectionAs{"saveSelectionAs", "Save Selection As..."};
inline constexpr Command exportRawData{"exportRawData", "Export Raw Data..."};
inline constexpr Command exportToLibrary{"exportToLibrary", "Export to Music Library..."};
inline constexpr Command exportAsRingtone{"exportAsRingtone", "Export as Ringtone..."};
inline constexpr Command printDocument{"printDocument", "Print...", "Ctrl+P"};
inline constexpr Command burnDocument{"burn", "Burn Audio CD..."};

// Edit
inline constexpr Command undo{"undo", "Undo", "Ctrl+Z"};
inline constexpr Command redo{"redo", "Redo", "Ctrl+Shift+Z"};
inline constexpr Command cut{"cut", "Cut", "Ctrl+X"};
inline constexpr Command copy{"copy", "Copy", "Ctrl+C"};
inline constexpr Command paste{"paste", "Paste", "Ctrl+V"};
inline constexpr Command clear{"clear", "Delete", "Del; Backspace"};
inline constexpr Command pasteOver{"pasteOver", "Paste Over...", "Ctrl+Shift+V"};
inline constexpr Command pasteToNewTrack{"pasteToNew", "Paste to New Track"};
inline constexpr Command copyToNew{"copyToNew", "Copy to New"};
inline constexpr Command cutToNew{"cutToNew", "Cut to New"};
inline constexpr Command silence{"silence", "Generate Silence", "Ctrl+L"};
inline constexpr Command crop{"crop", "Crop", "Ctrl+K"};
inline constexpr Command deleteAll{"deleteAll", "Delete in All Tracks", "Ctrl+Shift+Del"};

// Selection
inline constexpr Command selectAll{"selectAll", "Select All", "Ctrl+A"};
inline constexpr Command mapToAll{"mapToAll", "Map Selection to All Tracks"};
inline constexpr Command goTo{"goTo", "Go to...", "Ctrl+G"};
inline constexpr Command extendTo{"extendTo", "Extend Selection to...", "Ctrl+Shift+G"};

// Markers
inline constexpr Command markSelection{"markSelection", "Mark Selection"};
inline constexpr Command clearMarkersInSelection{"clearMarkersInSelection", "Clear Markers in Selection"};
inline constexpr Command clearAllMarkers{"clearAllMarkers", "Clear All Markers"};
inline constexpr Command modifyMarkers{"modifyMarkers", "Modify Markers..."};
inline constexpr Command generateMarkers{"generateMarkers", "Generate Markers..."};
inline constexpr Command importMarkers{"importMarkers", "Import Markers..."};
inline constexpr Command exportMarkers{"exportMarkers", "Export Markers..."};
inline constexpr Command splitAccordingToMarkers{"splitAccordingToMarkers", "Split at Markers..."};
inline constexpr Command extendToPreviousMarker{"extendToPreviousMarker", "Extend to Previous Marker",
                                                "Ctrl+Shift+Left"};
inline constexpr Command extendToNextMarker{"extendToNextMarker", "Extend to Next Marker",
                                            "Ctrl+Shift+Right"};
inline constexpr Command extendSelectionToStart{"extendSelectionToStart", "Extend to Start of Clip"};
inline constexpr Command extendSelectionToEnd{"extendSelectionToEnd", "Extend to End of Clip"};
inline constexpr Command previewSelectionStart{"previewSelectionStart", "Hear the Selection's Start"};
inline constexpr Command previewSelectionEnd{"previewSelectionEnd", "Hear the Selection's End"};
inline constexpr Command previewWithSelection{"previewWithSelection", "Hear Around the Selection"};
inline constexpr Command previewWithoutSelection{"previewWithoutSelection", "Hear Without the Selection"};
inline constexpr Command extendToCrossing{"extendToCrossing", "Extend Selection to Zero Crossings"};

// Sound
inline constexpr Command togglePause{"togglePause", "Start Playback", "", "play", "Space"};
inline constexpr Command playFromCurrent{"playFromCurrent", "Play from Insertion Point", "", "",
                                         "Shift+Space"};
inline constexpr Command stopSound{"stopSound", "Stop Playback", "Ctrl+."};
inline constexpr Command loopPlayback{"loopPlayback", "Loop Playback"};
inline constexpr Command characteristics{"characteristics", "Sound Quality..."};
inline constexpr Command findMax{"findMax", "Find Next Clipped Sample"};
inline constexpr Command getInfos{"getInfos", "Tags and Artwork...", "Ctrl+I", "info"};
inline constexpr Command fastForward{"fastForward", "Fast Forward", "Ctrl+Right", "forward"};
inline constexpr Command fastRewind{"fastRewind", "Fast Rewind", "Ctrl+Left", "rewind"};
inline constexpr Command insertionToPlayHead{"insertionToPlayHead", "Insertion Point to Playhead"};
inline constexpr Command playHeadToInsertion{"playHeadToInsertion", "Playhead to Insertion Point"};
inline constexpr Command recordSound{"recordSound", "Record...", "Ctrl+Shift+R", "record"};
inline constexpr Command recordSoundToTrack{"recordSoundToTrack", "Record to New Track...", "Ctrl+Alt+R"};

// Tracks
inline constexpr Command newTrack{"newTrack", "New Track"};
inline constexpr Command newMonoTrack{"newMonoTrack", "New Mono Track"};
inline constexpr Command newStereoTrack{"newStereoTrack", "New Stereo Track"};
inline constexpr Command duplicateTrack{"duplicateTrack", "Duplicate Track"};
inline constexpr Command deleteTrack{"deleteTrack", "Delete Track"};
inline constexpr Command splitTrack{"splitTrack", "Split into Mono Tracks"};
inline constexpr Command mergeTrack{"mergeTrack", "Merge with Next Track"};
inline constexpr Command convertToMono{"convertToMono", "Convert to Mono"};
inline constexpr Command convertToStereo{"convertToStereo", "Convert to Stereo"};
inline constexpr Command clearEnvelope{"clearEnvelope", "Clear Envelope"};
inline constexpr Command applyEnvelope{"applyEnvelope", "Apply Envelope"};
inline constexpr Command insertGap{"insertGap", "Split Clip", "", "split-clip"};
inline constexpr Command joinClipBefore{"mergeClipBefore", "Join with Clip Before"};
inline constexpr Command joinClipAfter{"mergeClipAfter", "Join with Clip After"};
inline constexpr Command joinAllClips{"mergeAllClips", "Join All Clips"};
inline constexpr Command lockGap{"lockGap", "Lock Gap"};
inline constexpr Command deleteClip{"deleteClip", "Delete Clip"};
inline constexpr Command flattenTrack{"flattenTrack", "Bounce Track"};
inline constexpr Command flattenToNew{"flattenToNew", "Bounce to New Document"};

// Effects
inline constexpr Command lastAction{"lastAction", "Repeat", "Ctrl+R"};
// Also on the window's toolbar.
inline constexpr Command fadeIn{"fadeIn", "Fade In", "", "fade-in"};
inline constexpr Command fadeOut{"fadeOut", "Fade Out", "", "fade-out"};
// Keys of the sound window, for a selection that is not empty: every selected channel, or one alone.
inline constexpr Command repairSelection{"repairSelection", "Interpolate"};
inline constexpr Command repairFirstChannel{"repairFirstChannel", "Interpolate"};
inline constexpr Command repairSecondChannel{"repairSecondChannel", "Interpolate"};
inline constexpr Command interpolate{"interpolate", "Interpolate"};

// Analyze

// Tools

// View
inline constexpr Command toggleShowMarkers{"toggleShowMarkers", "Show Markers"};
inline constexpr Command toggleShowVolume{"toggleShowVolume", "Show Envelopes"};
inline constexpr Command showNoEnvelope{"showNoEnvelope", "No Envelope"};
inline constexpr Command showVolumeEnvelope{"showVolumeEnvelope", "Volume Envelope"};
inline constexpr Command showPanningEnvelope{"showPanningEnvelope", "Panning Envelope"};
inline constexpr Command zoomIn{"zoomIn", "Zoom In", "Ctrl++; Ctrl+=", "zoom-in"};
inline constexpr Command zoomOut{"zoomOut", "Zoom Out", "Ctrl+-", "zoom-out"};
inline constexpr Command fitSoundToView{"fitSoundToView", "Zoom to Whole Sound"};
inline constexpr Command toggleWholeView{"toggleWholeView", "Hide Whole Sound", "", "whole-sound"};
inline constexpr Command toggleTransportBar{"toggleTransportBar", "Show Transport Bar"};
inline constexpr Command jumpToSelection{"jumpToSelection", "Zoom to Selection", "Ctrl+E"};
inline constexpr Command jumpToPlaypos{"jumpToPlaypos", "Show Playback Position"};
inline constexpr Command resetVerticalZoom{"resetVerticalZoom", "Reset Vertical Zoom"};

// Window
inline constexpr Command minimizeWindow{"performMiniaturize", "Minimize"};
inline constexpr Command zoomWindow{"performZoom", "Maximize"};
inline constexpr Command goFullScreen{"goFullScreen", "Full Screen", "F11"};
/// In no menu: the front window is sent it just before it gets an Escape key.
inline constexpr Command makeCurrentTrackKey{"makeCurrentTrackKey", ""};

// Help
inline constexpr Command showHelp{"showHelp", "Korvane Vell Help", "F1"};
inline constexpr Command checkForUpdates{"checkForUpdates", "Check for Updates..."};

} // namespace command
