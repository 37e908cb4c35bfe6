#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVSoundSelection.h"

#include <QStringList>

#include <vector>

/// The pieces that splitting at the markers writes, each with the file it goes to in the folder.
struct SplitPlan {
    std::vector<ZVSoundSelection> segments;
    QStringList paths;
};

/// A marker's name as a file name of its own: no separators or control characters, no leading dots,
/// never empty and never longer than a file name may be.
QString segmentFileName(const QString& name);

/// Appends a path in the folder for that name, unique among those taken: "Verse.wav", then
/// "Verse-1.wav", "Verse-2.wav".
void addName(const QString& name, QStringList& taken, const QString& folder, const QString& extension);

/// Each marker starts a piece that runs to the next marker or the end, and is named after it; before the
/// first marker nothing is written, and of markers at one position the last names the piece.
SplitPlan planSplit(const Markers& markers, Frame length, const QString& folder, const QString& extension);

/// The markers inside the range, counted from its start.
Markers markersWithin(const Markers& markers, const ZVSoundSelection& range);

/// The tags of a piece: with `nameTracks` and more than one piece, its number of all and its file's name
/// as the title; always the markers within it, counted from its start.
Metadata segmentMetadata(Metadata metadata, const SplitPlan& plan, int index, bool nameTracks,
                         const Markers& markers);

class ZVSoundDocument;
class ZVSoundFormat;

/// Writes the document's pieces between its markers into a new folder at `folder`, in the background.
/// Something already there is moved to the Trash, once the person agrees to it.
void splitToFolder(ZVSoundDocument& document, const QString& folder, const ZVSoundFormat& format,
                   const Metadata& metadata);
