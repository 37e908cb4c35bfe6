#pragma once

// What every fuzz target shares: the application object, the settings and the formats, made once.

#include "framework/core/ZVError.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

/// Sets the process up on first use; cheap afterwards.
void prepareFuzzing();

/// Writes the input to a private file with this extension, reads it with the named format and pulls
/// every frame of every track. Errors of the format are expected answers; crashes are not.
void readAsFormat(const QString& formatName, const QString& extension, const std::uint8_t* data,
                  std::size_t size);

/// A private file holding exactly these bytes, overwritten on each call.
QString fileWith(const QString& extension, const std::uint8_t* data, std::size_t size);

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
