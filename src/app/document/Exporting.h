#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVSoundSelection.h"
#include "framework/model/ZVTrack.h"

class ZVSoundDocument;
class ZVSoundFormat;

/// Writes the track alone, with the document's markers, as a task over the document's window. The
/// document stays as it is.
void exportTrack(ZVSoundDocument& document, const TrackPtr& track, const QString& path,
                 const ZVSoundFormat& format, Metadata metadata);

/// The current track's selection in document frames: where Save Selection cuts all tracks.
ZVSoundSelection selectionInDocument(const ZVSoundDocument& document);

/// Writes the document frames of the range, every track mixed as a save does, with the markers inside
/// it counted from its start.
void saveRange(ZVSoundDocument& document, const ZVSoundSelection& range, const QString& path,
               const ZVSoundFormat& format, Metadata metadata);

/// "Name.m4a" in the folder, or the first of "Name-1.m4a", "Name-2.m4a" that is free.
QString freePath(const QString& folder, const QString& name, const QString& extension);

/// Adds the document, which has a single track, to the person's music folder as an AAC file with the
/// extension "m4a", or "m4r" for a ringtone, after the format's settings; failures are told.
void exportWithExtension(ZVSoundDocument& document, const QString& extension);
