#pragma once

#include "framework/core/CStream.h"
#include "framework/core/ZVMarker.h"

#include <optional>

/// AIFF's marker chunks: "MARK", with positions and short names, and an application chunk "APPL" signed
/// "KRVZ" with what "MARK" cannot hold: colours ("mcol"), full names ("mnam") and, for formats that keep
/// some, private bytes ("priv").
///
/// Numbers, chunk lengths and the string form of the "MARK" names follow the stream's settings.
namespace aiffMarkerChunks {

inline constexpr ChunkID signature{"KRVZ"};

struct Options {
    /// "APPL" even without markers, as a holder of private bytes must.
    bool alwaysApplication = false;
    /// A marker's position in the file is position × this, truncated.
    double positionFactor = 1;
};

/// Appends "MARK" and "APPL" inside whatever the caller has open.
void WriteToStream(const Markers& markers, const std::optional<QByteArray>& privateData, CStream& stream,
                   const Options& options = {});

struct Contents {
    Markers markers;
    std::optional<QByteArray> privateData;
};

/// Searches the stream's current chunk list. What is missing is simply not there: colours and names of
/// markers that "MARK" lacks are dropped.
Contents ReadFromStream(CStream& stream);

} // namespace aiffMarkerChunks
