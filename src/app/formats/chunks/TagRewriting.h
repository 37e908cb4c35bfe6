#pragma once

#include "framework/core/Metadata.h"

class ZVProcessing;

/// Copies of WAVE, RF64 and AIFF files with other tags and markers: every other chunk, the samples
/// first, goes into the copy as it lies, so that every channel and every bit stays. Each answers false
/// when the file's layout is not one it can copy whole, for a full save to take over; a full disk throws.
namespace tagRewriting {

/// The tags of the metadata go in "LIST" "INFO" and a trailing "ID3 ", its markers in "cue " and
/// "LIST" "adtl", all before "data"; what the file held of these before is left behind.
bool copyWave(const QString& file, const QString& copy, const Metadata& metadata, ZVProcessing& task);

/// The markers go in "MARK" and our "APPL" before "SSND", the tags in an "ID3 " at the end of the form;
/// what the file held of these before, and its text chunks, are left behind.
bool copyAiff(const QString& file, const QString& copy, const Metadata& metadata, ZVProcessing& task);

} // namespace tagRewriting
