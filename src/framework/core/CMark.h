#pragma once

#include <QString>

#include <algorithm>
#include <array>

/// The codes by which sound files store a marker's colour. An item is the colour index plus 1.
struct CMark {
    static constexpr std::array<qint16, 6> colorCodes{33, 205, 341, 409, 273, 137};

    /// What is unknown is the first colour, both ways.
    static constexpr qint16 Item2Color(int item)
    {
        return colorCodes[item >= 1 && item <= std::ssize(colorCodes) ? std::size_t(item - 1) : 0];
    }
    static constexpr int Color2Item(int code)
    {
        const auto found = std::ranges::find(colorCodes, code);
        return found == colorCodes.end() ? 1 : int(found - colorCodes.begin()) + 1;
    }
};

/// A pattern for numbered marker names, such as "Take 007b". Raise `value` between names.
struct MarkPrefs {
    QString before;
    quint64 value = 0;
    /// 0 for a pattern without a number.
    int digits = 0;
    QString after;
};

/// Splits a name at its first run of digits.
MarkPrefs AnalyzeMarker(const QString& pattern);

/// The name for the pattern's present value.
QString CreateMarker(const MarkPrefs& pattern);
