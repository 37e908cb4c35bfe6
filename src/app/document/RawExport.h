#pragma once

#include "framework/core/ZVProcessing.h"
#include "framework/model/SoundData.h"

#include <QString>

/// Writes every frame of the sound, its channels interleaved, each sample in the sound's own format (1,
/// 2 or 3 bytes signed, or a 32-bit float) in the byte order asked for, with no header at all. The file
/// at `path` is replaced only when the whole sound is written; a failure throws `ZVError` and leaves it
/// as it was. Any thread.
void exportRawDataTo(const SoundData& sound, const QString& path, bool littleEndian, ZVProcessing& task);
