#pragma once

#include "framework/formats/ZVSoundFormatReader.h"

#include <functional>

/// Where the WAVE and AIFF readers send files in codecs that they do not decode themselves.
namespace foreignCodecs {

/// Decodes a whole file; throws `CodecError` when it cannot open it.
using Reader = std::function<SoundFile(const QString& path, ZVProcessing& task)>;

/// Installed once at start; any thread may read through it afterwards.
void install(Reader reader);

/// Through the installed reader; with none, or a file it cannot open, throws `ZVError` with the text of
/// `refusal`.
SoundFile read(const QString& path, ZVProcessing& task, const char* refusal);

} // namespace foreignCodecs
