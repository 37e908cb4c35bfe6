#pragma once

#include "framework/core/Metadata.h"

/// The tags of the files that only the media codecs read, under our keys.
namespace mediaTags {

/// What the media library reads of a file's tags. Names that no key holds travel as comments, in capitals
/// as comments go; the first picture attached to the file is the artwork. None for a file it cannot read.
Metadata read(const QString& path);

} // namespace mediaTags
