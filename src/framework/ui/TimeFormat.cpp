#include "framework/ui/TimeFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t maximumFields = 5;
constexpr int maximumDigits = 32;
constexpr long double smallestSize = 1e-10;

std::int64_t truncated(long double value)
{
    constexpr long double limit = 1LL << 62;
    return std::isnan(value) ? 0 : std::int64_t(std::clamp(value, -limit, limit));
}

std::int64_t rounded(long double value)
{
    return truncated(std::round(value));
}

void skipSpace(QStringView& text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.sliced(1);
}

bool skip(QStringView& text, QChar character)
{
    if (!text.startsWith(character))
        return false;
    text = text.sliced(1);
    return true;
}

/// A space in the literal stands for any amount of space, also for none.
bool skipLiteral(QStringView& text, const QString& literal)
{
    for (const QChar character : literal) {
        if (character.isSpace())
            skipSpace(text);
        else if (!skip(text, character))
            return false;
    }
    return true;
}

/// Keeps the sign of "-0".
std::optional<long double> takeInteger(QStringView& text)
{
    skipSpace(text);
    const bool negative = !skip(text, '+') && skip(text, '-');
    std::optional<long double> value;
    for (; !text.isEmpty() && text.front().isDigit(); text = text.sliced(1))
        value = value.value_or(0) * 10 + text.front().digitValue();
    return value && negative ? -*value : value;
}

long double leadingIntegerOrOne(QStringView text)
{
    return text.isEmpty() ? 1 : takeInteger(text).value_or(0);
}

TickSpacing spacingOf(double fieldFrames, std::int64_t steps, std::int64_t stepSize)
{
    return {fieldFrames * double(steps) * double(stepSize), steps == 1 ? 5 : int(steps)};
}

/// A divisor of `whole` that is near `wanted`. The search stays on the small side of the square root.
std::optional<std::int64_t> divisorNear(std::int64_t whole, std::int64_t wanted)
{
    const bool searchesCofactor = double(whole) < double(wanted) * double(wanted);
    const float target = searchesCofactor ? float(whole) / float(wanted) : float(wanted);

    std::optional<std::int64_t> best;
    float bestDistance = 10000;
    for (auto candidate = std::max<std::int64_t>(truncated(target / 1.5f), 1);
         float(candidate) < 1.5f * target && candidate <= whole; ++candidate) {
        const float distance = std::pow(float(candidate) / target - 1, 2.0f);
        if (whole % candidate == 0 && distance <= bestDistance) {
            best = searchesCofactor ? whole / candidate : candidate;
            bestDistance = distance;
        }
    }
    return best;
}

TickSpacing dividedSpacing(double fieldFrames, std::int64_t count)
{
    std::int64_t steps = count;
    for (std::int64_t factor = 2; steps > 10;) {
        if (steps % factor == 0)
            steps /= factor;
        else
            ++factor;
    }
    return spacingOf(fieldFrames, steps, count / steps);
}

TickSpacing decimalSpacing(double fieldFrames, std::int64_t count)
{
    std::int64_t power = 1;
    while (count / power > 10)
        power *= 10;
    const std::int64_t leading = count / power;
    return spacingOf(fieldFrames, leading < 2 ? 1 : leading < 4 ? 2 : leading < 8 ? 5 : 10, power);
}

} // namespace

std::optional<TimeFormat::Field> TimeFormat::parseField(const QString& textBefore, const QString& description)
{
    const QString fraction = description.section(':', 0, 0);
    const QString digitText = description.section(':', 1);

    bool isNumber = true;
    const int digits = digitText.isEmpty() ? 1 : digitText.toInt(&isNumber);
    const long double denominator = leadingIntegerOrOne(fraction.section('/', 1));
    if (!isNumber || digits < 0 || digits > maximumDigits || denominator == 0)
        return {};

    const long double size = leadingIntegerOrOne(fraction.section('/', 0, 0)) / denominator;
    if (size <= smallestSize)
        return {};
    return Field{textBefore, size, digits};
}

std::optional<TimeFormat> TimeFormat::parse(const QString& pattern)
{
    TimeFormat result;
    const QStringList pieces = pattern.split('|');
    for (qsizetype index = 1; index < pieces.size(); index += 2) {
        const auto field = parseField(pieces[index - 1], pieces[index]);
        if (!field || result.fields_.size() == maximumFields)
            return {};
        result.fields_.push_back(*field);
        result.factors_.push_back(field->size);
    }
    if (pieces.size() % 2 == 1)
        result.textAfter_ = pieces.last();

    std::ranges::sort(result.factors_, std::greater());
    const auto tooClose = [](long double larger, long double smaller) {
        return rounded(larger / smaller) < 2;
    };
    if (std::ranges::adjacent_find(result.factors_, tooClose) != result.factors_.end())
        return {};
    return result;
}

QString TimeFormat::format(Frame length, long double unitFrames) const
{
    if (fields_.empty())
        return textAfter_;

    const std::int64_t count = rounded(length / unitFrames / factors_.back());
    std::vector<std::int64_t> values(factors_.size());
    values[0] = std::abs(count);
    for (std::size_t rank = factors_.size() - 1; rank > 0; --rank) {
        // parse() keeps each factor at least twice the next, so no radix is 0.
        const std::int64_t radix = rounded(factors_[rank - 1] / factors_[rank]);
        values[rank] = values[0] % radix; // NOLINT(clang-analyzer-core.DivideZero)
        values[0] /= radix;
    }

    QString text;
    for (const Field& field : fields_) {
        text += field.textBefore;
        if (count < 0 && &field == &fields_.front())
            text += '-';
        const auto rank = std::ranges::find(factors_, field.size) - factors_.begin();
        text += QString::number(values[rank]).rightJustified(field.digits, '0');
    }
    return text + textAfter_;
}

Frame TimeFormat::scan(QStringView text, long double unitFrames) const
{
    long double units = 0;
    bool negative = false;
    for (const Field& field : fields_) {
        const auto value = skipLiteral(text, field.textBefore) ? takeInteger(text) : std::nullopt;
        if (!value)
            break;
        // The first field's sign is that of the whole length.
        const bool isFirst = &field == &fields_.front();
        negative = negative || (isFirst && std::signbit(*value));
        units += (isFirst ? std::abs(*value) : *value) * field.size;
    }

    // Sizes such as 1/1000 are inexact, which must not cost a frame when the product is whole.
    constexpr long double roundingAllowance = 1 + 0x1p-58L;
    return truncated((negative ? -units : units) * unitFrames * roundingAllowance);
}

TickSpacing TimeFormat::tickSpacing(double minimumFrames, double unitFrames) const
{
    if (factors_.empty() || !(minimumFrames > 0))
        return {minimumFrames};

    const auto framesIn = [&](long double size) { return double(size * unitFrames); };
    const auto field =
        std::ranges::find_if(factors_, [&](long double size) { return framesIn(size) < minimumFrames; });
    if (field == factors_.end()) {
        const double frames = framesIn(factors_.back());
        return {frames, 5 * int(std::min(8 * frames / (5 * minimumFrames), 1e8))};
    }

    const double fieldFrames = framesIn(*field);
    const std::int64_t count = truncated(minimumFrames / fieldFrames);
    if (field != factors_.begin()) {
        const long double ratio = field[-1] / *field;
        if (std::abs(ratio - std::round(ratio)) < 1e-4) {
            if (const auto divisor = divisorNear(rounded(ratio), count))
                return dividedSpacing(fieldFrames, *divisor);
        }
    }
    return decimalSpacing(fieldFrames, count);
}
