#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVTrack.h"

#include <QStringList>

class ZVSoundDocument;

struct ImportedFiles {
    Tracks tracks;
    /// The files' tags, the first file's winning.
    Metadata metadata;
    /// "name: why" for each file that could not be read.
    QStringList failures;
};

/// The tracks of the files, in the order of their paths, each converted to the rate and sample size of
/// `quality` with its own channels. With `emptyDocument` they take the first file's rate instead, and
/// mono tracks from several files take the placement codes 0 and 1 in turn. A file of one track without
/// a name gives the track its own name. Throws only when cancelled.
ImportedFiles importFiles(const QStringList& paths, ZVSoundQuality quality, bool emptyDocument,
                          ZVProcessing& task);

/// Whether any of the files has a format that reads it.
bool canReadAny(const QStringList& paths);

/// New tracks from the files, in a task: in place of the tracks of a document that is still empty, else
/// at the index. What could not be read is told afterwards; the rest is kept.
void dropFilesAsTracks(ZVSoundDocument& document, QStringList paths, int index);

/// The files' sound end to end, inserted into the track at the position as one clip, in one task and one
/// undo step; what could not be read is told afterwards.
void insertFiles(ZVSoundDocument& document, QStringList paths, const TrackPtr& track, Frame position);
