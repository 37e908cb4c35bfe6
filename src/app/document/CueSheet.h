#pragma once

#include "framework/core/ZVMarker.h"

#include <QString>

class ZVSoundDocument;

/// What a cue sheet says about the disc besides its tracks.
struct CueSheetHeader {
    QString title;
    QString file;
    /// "WAVE", "MP3" or "AIFF".
    QString fileType;
    /// Empty: no PERFORMER line.
    QString performer;
};

/// The markers, in ascending position, as the tracks of a cue sheet at that rate. Positions between two
/// compact-disc frames keep their remainder as a REM OFFSET in milliseconds.
QString cueSheetText(const CueSheetHeader& header, Markers markers, double rate);

/// The markers of a cue sheet's tracks, in the order they stand. A track without a usable INDEX 01 is at
/// frame 0, plus any offset.
Markers markersOfCueSheet(const QString& text, double rate);

/// The word of a cue sheet's FILE line for files of that extension.
QString cueFileType(const QString& extension);

/// Writes the document's markers as a cue sheet; a failure is shown to the person.
void exportMarkersTo(ZVSoundDocument& document, const QString& path);
/// Adds the markers of a cue sheet in one undo step; a file without any is shown to the person.
void importMarkersFrom(ZVSoundDocument& document, const QString& path);
