// One item to a line. Separators that would stand first, last or side by side do not show, nor does a
// menu without items.

#include "app/shell/MainMenu.h"

#include "app/shell/DocumentMenus.h"
#include "app/shell/MenuBar.h"
#include "framework/ui/CommandTable.h"

namespace {

void fillApplicationMenu(Menu& menu)
{
    menu.add(command::about);
    menu.addSeparator();
    menu.add(command::showPreferences);
    // Plugs' items come after the third entry.
    menu.addSeparator();
    menu.add(command::quit);
}

void fillFileMenu(Menu& menu)
{
    menu.add(command::newDocument);
    menu.add(command::openDocument);
    listRecentFiles(menu.addSubmenu("Open Recent"));
    menu.add(command::importRawData);
    menu.add(command::joinFiles);
    menu.add(command::recordSoundToFile);
    menu.addSeparator();
    menu.add(command::closeWindow);
    menu.add(command::saveDocument);
    menu.add(command::saveDocumentAs);
    menu.add(command::saveDocumentTo);
    menu.add(command::revertDocument);
    menu.addSeparator();
    menu.add(command::exportTrack);
    menu.add(command::saveSelectionAs);
    menu.add(command::exportRawData);
    menu.add(command::exportToLibrary);
    menu.add(command::exportAsRingtone);
    menu.addSeparator();
    menu.add(command::printDocument);
    menu.add(command::burnDocument);
}

void fillEditMenu(Menu& menu)
{
    menu.add(command::undo);
    menu.add(command::redo);
    menu.addSeparator();
    menu.add(command::cut);
    menu.add(command::copy);
    menu.add(command::paste);
    menu.add(command::pasteOver);
    menu.add(command::pasteToNewTrack);
    menu.add(command::copyToNew);
    menu.add(command::cutToNew);
    menu.addSeparator();
    menu.add(command::clear);
    menu.add(command::deleteAll);
    menu.add(command::crop);
    menu.add(command::silence);
}

void fillMarkersMenu(Menu& menu)
{
    menu.add(command::markSelection);
    menu.add(command::modifyMarkers);
    menu.add(command::generateMarkers);
    menu.add(command::clearMarkersInSelection);
    menu.add(command::clearAllMarkers);
    menu.addSeparator();
    menu.add(command::importMarkers);
    menu.add(command::exportMarkers);
    menu.add(command::splitAccordingToMarkers);
}

void fillSelectionMenu(Menu& menu)
{
    menu.add(command::selectAll);
    menu.add(command::mapToAll);
    menu.add(command::goTo);
    menu.add(command::extendTo);
    menu.add(command::extendToCrossing);
    menu.add(command::extendToPreviousMarker);
    menu.add(command::extendToNextMarker);
    menu.add(command::extendSelectionToStart);
    menu.add(command::extendSelectionToEnd);
    menu.addSeparator();
    menu.add(command::previewSelectionStart);
    menu.add(command::previewSelectionEnd);
    menu.add(command::previewWithSelection);
    menu.add(command::previewWithoutSelection);
    menu.addSeparator();
    fillMarkersMenu(menu.addSubmenu("Markers"));
}

void fillSoundMenu(Menu& menu)
{
    menu.add(command::togglePause);
    menu.add(command::playFromCurrent);
    menu.add(command::stopSound);
    menu.add(command::loopPlayback);
    menu.addSeparator();
    menu.add(command::fastRewind);
    menu.add(command::fastForward);
    menu.add(command::insertionToPlayHead);
    menu.add(command::playHeadToInsertion);
    menu.addSeparator();
    menu.add(command::recordSound);
    menu.add(command::recordSoundToTrack);
    menu.addSeparator();
    menu.add(command::characteristics);
    menu.add(command::getInfos);
    menu.add(command::findMax);
}

void fillTracksMenu(Menu& menu)
{
    menu.add(command::newTrack);
    menu.add(command::newMonoTrack);
    menu.add(command::newStereoTrack);
    menu.add(command::duplicateTrack);
    menu.add(command::deleteTrack);
    menu.add(command::splitTrack);
    menu.add(command::mergeTrack);
    menu.add(command::convertToMono);
    menu.add(command::convertToStereo);
    menu.add(command::applyEnvelope);
    menu.add(command::clearEnvelope);
    menu.add(command::flattenTrack);
    menu.add(command::flattenToNew);
    menu.addSeparator();
    Menu& clip = menu.addSubmenu("Clip");
    clip.add(command::insertGap);
    clip.add(command::joinClipBefore);
    clip.add(command::joinClipAfter);
    clip.add(command::joinAllClips);
    clip.addSeparator();
    clip.add(command::lockGap);
    clip.add(command::deleteClip);
}

void fillEffectsMenu(Menu& menu)
{
    menu.add(command::lastAction);
    menu.addSeparator();
}

void fillAnalyzeMenu([[maybe_unused]] Menu& menu) {}

void fillToolsMenu([[maybe_unused]] Menu& menu) {}

void fillViewMenu(Menu& menu)
{
    menu.add(command::zoomIn);
    menu.add(command::zoomOut);
    menu.add(command::fitSoundToView);
    menu.add(command::jumpToSelection);
    menu.add(command::jumpToPlaypos);
    menu.add(command::resetVerticalZoom);
    menu.add(command::toggleWholeView);
    menu.add(command::toggleTransportBar);
    menu.addSeparator();
    menu.add(command::toggleShowMarkers);
    menu.add(command::toggleShowVolume);
    menu.addSeparator();
    menu.add(command::showNoEnvelope);
    menu.add(command::showVolumeEnvelope);
    menu.add(command::showPanningEnvelope);
    menu.addSeparator();
}

void fillWindowMenu(Menu& menu)
{
    menu.add(command::minimizeWindow);
    menu.add(command::zoomWindow);
    menu.add(command::goFullScreen);
    menu.addSeparator();
    listOpenDocuments(menu);
}

void fillHelpMenu(Menu& menu)
{
    menu.add(command::showHelp);
    menu.add(command::checkForUpdates);
}

} // namespace

void buildMainMenu(MenuBar& bar)
{
    fillApplicationMenu(bar.addMenu(MenuTag::Application, "&Korvane Vell"));
    fillFileMenu(bar.addMenu(MenuTag::File, "&File"));
    fillEditMenu(bar.addMenu(MenuTag::Edit, "&Edit"));
    fillSelectionMenu(bar.addMenu(MenuTag::Selection, "&Selection"));
    fillSoundMenu(bar.addMenu(MenuTag::Sound, "S&ound"));
    fillTracksMenu(bar.addMenu(MenuTag::Tracks, "&Tracks"));
    fillEffectsMenu(bar.addMenu(MenuTag::Effects, "Effe&cts"));
    fillAnalyzeMenu(bar.addMenu(MenuTag::Analyze, "&Analyze"));
    fillToolsMenu(bar.addMenu(MenuTag::Tools, "Too&ls"));
    fillViewMenu(bar.addMenu(MenuTag::View, "&View"));
    fillWindowMenu(bar.addMenu(MenuTag::Window, "&Window"));
    fillHelpMenu(bar.addMenu(MenuTag::Help, "&Help"));
    bar.markInsertionPoints();
}
