#pragma once

#include <QByteArray>

#include <optional>

// Blocks of bytes in the gzip format.

/// At least two bytes, the first 0x1F 0x8B.
bool isGzippedData(const QByteArray& data);

/// The level runs from 0 to 1; below 0 is zlib's usual one. An empty block, or one that is gzip already,
/// comes back as it is. None if zlib refuses the level.
std::optional<QByteArray> gzippedData(const QByteArray& data, double level = -1);

/// A block that is empty or not gzip comes back as it is; one that is damaged or cut short gives none.
std::optional<QByteArray> gunzippedData(const QByteArray& data);
