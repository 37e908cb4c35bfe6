#pragma once

#include <QString>

/// The name of a genre that ID3 tags give by number; empty for an unknown number.
QString id3GenreName(int number);
