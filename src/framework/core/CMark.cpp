#include "framework/core/CMark.h"

#include <QRegularExpression>

MarkPrefs AnalyzeMarker(const QString& pattern)
{
    // Of a run too long for a number, the last digits count.
    static const QRegularExpression firstNumber("[0-9]{1,18}(?![0-9])");
    const auto number = firstNumber.match(pattern);
    if (!number.hasMatch())
        return {.before = pattern};
    return {.before = pattern.first(number.capturedStart()),
            .value = number.captured().toULongLong(),
            .digits = int(number.capturedLength()),
            .after = pattern.sliced(number.capturedEnd())};
}

QString CreateMarker(const MarkPrefs& pattern)
{
    if (pattern.digits == 0)
        return pattern.before + pattern.after;
    return pattern.before + QString::number(pattern.value).rightJustified(pattern.digits, '0')
           + pattern.after;
}
