#include "app/formats/chunks/ChunkedFormat.h"

#include "framework/core/Strings.h"

QStringList ChunkedFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList reasons;
    if (tracks.size() > 1)
        reasons << localized(mixesTracks(metadata) ? "downmix" : "multitrack structure alteration");
    // The tags go in an ID3 tag of version 3.
    return reasons + cannotRepresentMovie(metadata) + cannotRepresentEditsForTracks(tracks)
           + cannotRepresentForeignTags(metadata, 3, false);
}
