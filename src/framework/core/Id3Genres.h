#pragma once

#include <QString>

/// The name of a genre that ID3 tags give by number; empty for an unknown number.
QString id3GenreName(int number);
/// The number of a genre by its name, in any case; -1 for a name that has none.
int id3GenreNumber(const QString& name);
