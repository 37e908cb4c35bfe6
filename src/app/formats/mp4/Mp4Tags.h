#pragma once

#include "framework/core/Metadata.h"

/// The tags of MPEG-4 and QuickTime files, in the item list of the movie's user data, with the cover.
namespace mp4Tags {

/// The tags of a file; none when it has no item list. Throws `ZVError` if it cannot be read.
Metadata read(const QString& path);

/// The items of the file that describe how its sound was encoded, such as where the encoder's priming
/// ends, as they stand: they hold as long as the packets do.
QByteArrayList encodingItems(const QString& path);

/// Replaces the file's item list by one made of the metadata. The movie atom must be the file's last,
/// as the muxer leaves it, so that no offset of the media moves. Throws `ZVError`.
void write(const QString& path, const Metadata& metadata);

/// Whether the artwork and every other picture can go in as covers, which are JPEG or PNG images.
bool holdsEveryPicture(const Metadata& metadata);

/// The item list alone, for tests and for `write`.
QByteArray itemList(const Metadata& metadata);
Metadata parseItemList(const QByteArray& list);

} // namespace mp4Tags
