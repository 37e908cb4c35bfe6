#pragma once

#include "framework/core/Cid3Header.h"
#include "framework/core/Metadata.h"

/// Turns metadata into ID3v2 tags and back: the texts and the artwork in the standard frames, and the
/// markers and the original sample rate in a private one. Any thread.
class ZVid3Converter {
public:
    /// A whole tag of the minor version 2, 3 or 4; any other number gives 3.
    static QByteArray dataFromTags(const Metadata& metadata, int version = 3);

    /// The names of the frames kept as the file held them that a tag of that version cannot take; all of
    /// them for a version below 2, where there is no such tag.
    static QStringList framesLostIn(const Metadata& metadata, int version);

    /// What a whole tag holds; whatever is damaged is left out. To learn the tag's version as well,
    /// parse a `Cid3Header`.
    static Metadata tagsFromRawData(const QByteArray& tag);

    /// Merges the tag's values into the metadata, in place of those of the same keys.
    static void extractMetadata(Metadata& metadata, const Cid3Header& tag);
};
