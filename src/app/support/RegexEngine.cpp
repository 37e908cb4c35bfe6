#include "app/support/RegexEngine.h"

#include "framework/core/Strings.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <array>
#include <climits>
#include <mutex>

namespace {

constexpr int setCount = 13;
constexpr int wayCount = 4;
/// The state that using ways 3, 2, 1 and 0 in that order leaves: way 3 is the least recently used.
constexpr std::uint16_t freshUse = 0x0137;

/// One compiled pattern and the text it is bound to. The bound text is held, so its characters stay
/// where ICU was told they are, and a changed text is always another string.
struct Entry {
    QString pattern;
    ZVRegexOptions options = 0;
    URegularExpression* icu = nullptr;
    int captureCount = -1;

    QString subject;
    bool bound = false;
    RegexRange boundRange = noMatch;

    void unbind()
    {
        if (!bound)
            return;
        static const UChar nothing[1] = {0};
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(icu, nothing, 0, &status);
        subject = {};
        bound = false;
        boundRange = noMatch;
    }

    void clear()
    {
        unbind();
        if (icu)
            uregex_close(icu);
        icu = nullptr;
        captureCount = -1;
        pattern = {};
        options = 0;
    }
};

/// Each set's word is a 4 × 4 bit matrix: touching way w fills row w and clears column w, so the
/// least recently used way is the one whose row is empty.
void touch(std::uint16_t& word, int way)
{
    word = std::uint16_t((word | (0xFu << (4 * way))) & ~(0x1111u << (3 - way)));
}

int leastRecentlyUsed(std::uint16_t word)
{
    for (int way = wayCount - 1; way >= 0; --way)
        if (((word >> (4 * way)) & 0xF) == 0)
            return way;
    return 0;
}

struct Cache {
    std::mutex mutex;
    std::array<Entry, setCount * wayCount> entries;
    std::array<std::uint16_t, setCount> lru;
    Entry* last = nullptr;
    std::uint64_t compilations = 0;

    Cache() { lru.fill(freshUse); }
    ~Cache()
    {
        for (Entry& entry : entries)
            entry.clear();
    }
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

const UChar* characters(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.constData());
}

QString errorName(UErrorCode status)
{
    return QString::fromLatin1(u_errorName(status));
}

QVariantMap icuDetails(const QString& regex, ZVRegexOptions options, UErrorCode status)
{
    return {{regexKey::regex, regex},
            {regexKey::regexOptions, uint(options)},
            {regexKey::errorCode, int(status)},
            {regexKey::errorName, errorName(status)}};
}

[[noreturn]] void throwArgument(const QString& reason, const char* name = "NSInvalidArgumentException")
{
    throw RegexError(reason, -1, name);
}

[[noreturn]] void throwCompileError(const QString& regex, ZVRegexOptions options, UErrorCode status,
                                    const UParseError& where)
{
    QVariantMap info = icuDetails(regex, options, status);
    if (where.line != -1) {
        const auto context = [](const UChar* text) {
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), u_strlen(text));
        };
        info[regexKey::line] = int(where.line);
        info[regexKey::offset] = int(where.offset);
        info[regexKey::preContext] = context(where.preContext);
        info[regexKey::postContext] = context(where.postContext);
        info[regexKey::failureReason] = localized(
            "The error %@ occurred at line %d, column %d: %@<<HERE>>%@", errorName(status), where.line,
            where.offset, info[regexKey::preContext].toString(), info[regexKey::postContext].toString());
    } else {
        info[regexKey::failureReason] = localized("The error %@ occurred.", errorName(status));
    }
    throw RegexError(localized("There was an error compiling the regular expression."), status,
                     regexKey::errorDomain, info);
}

/// The entry compiled for the pattern and options. Throws when the pattern does not compile. Lock held.
Entry& compiled(const QString& regex, ZVRegexOptions options)
{
    Cache& all = cache();
    const auto matches = [&](const Entry& entry) {
        return entry.icu && entry.options == options && entry.pattern == regex;
    };
    if (all.last && matches(*all.last))
        return *all.last;

    const int set = int((qHash(regex) ^ options) % setCount);
    for (int way = wayCount - 1; way >= 0; --way) {
        Entry& entry = all.entries[set * wayCount + way];
        if (matches(entry)) {
            touch(all.lru[set], way);
            return *(all.last = &entry);
        }
    }

    const int way = leastRecentlyUsed(all.lru[set]);
    Entry& entry = all.entries[set * wayCount + way];
    if (all.last == &entry)
        all.last = nullptr;
    entry.clear();
    if (regex.size() >= INT_MAX)
        throwArgument("Regex string length exceeds INT_MAX", "NSRangeException");

    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* icu = uregex_open(characters(regex), int32_t(regex.size()), options, &where, &status);
    ++all.compilations;
    if (U_FAILURE(status)) {
        if (icu)
            uregex_close(icu);
        throwCompileError(regex, options, status, where);
    }
    entry.icu = icu;
    entry.pattern = regex;
    entry.options = options;
    entry.captureCount = uregex_groupCount(icu, &status);
    touch(all.lru[set], way);
    return *(all.last = &entry);
}

[[noreturn]] void throwMatchError(const Entry& entry, UErrorCode status, const QVariantMap& more = {})
{
    QVariantMap info = icuDetails(entry.pattern, entry.options, status);
    info[regexKey::subjectString] = entry.subject;
    info[regexKey::subjectRange] =
        QVariantList{qlonglong(entry.boundRange.location), qlonglong(entry.boundRange.length)};
    info.insert(more);
    throw RegexError(localized("ICU regular expression error #%d, %s.", int(status), errorName(status)),
                     status, regexKey::exceptionName, info);
}

/// Checks the range against the subject and gives it with a real length.
RegexRange resolved(const QString& subject, RegexRange range)
{
    if (range.location < 0 || range.location > subject.size()
        || (range.length != RegexRange::toEnd
            && (range.length < 0 || range.length > subject.size() - range.location)))
        throwArgument("Range or index out of bounds.", "NSRangeException");
    if (subject.size() >= INT_MAX)
        throwArgument("String length exceeds INT_MAX.", "NSRangeException");
    if (range.length == RegexRange::toEnd)
        range.length = subject.size() - range.location;
    return range;
}

/// Hands the range of the subject to the entry's expression, unless it has it already. Lock held.
void bind(Entry& entry, const QString& subject, RegexRange range)
{
    if (!entry.bound || entry.subject.constData() != subject.constData()
        || entry.subject.size() != subject.size()) {
        entry.unbind();
        entry.subject = subject;
        entry.bound = true;
    }
    if (entry.boundRange == range)
        return;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(entry.icu, characters(entry.subject) + range.location, int32_t(range.length), &status);
    entry.boundRange = range;
    if (U_FAILURE(status)) {
        entry.boundRange = noMatch;
        throwMatchError(entry, status);
    }
}

/// A capture's range in the subject, `noMatch` when it did not take part. After a successful find.
RegexRange group(const Entry& entry, int number)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = uregex_start(entry.icu, number, &status);
    const int32_t end = uregex_end(entry.icu, number, &status);
    if (U_FAILURE(status))
        throwMatchError(entry, status);
    if (start < 0)
        return noMatch;
    return {entry.boundRange.location + start, end - start};
}

void checkPattern(const QString& regex)
{
    if (regex.isNull())
        throwArgument("The regular expression argument is NULL.");
}

/// Runs the work on the expression bound to the subject's range, under the cache's lock.
template <typename Work>
auto withRegex(const QString& subject, const QString& regex, ZVRegexOptions options, RegexRange range,
               Work work)
{
    checkPattern(regex);
    if (subject.isNull())
        throwArgument("The match string argument is NULL.", "NSInternalInconsistencyException");
    std::lock_guard lock(cache().mutex);
    Entry& entry = compiled(regex, options);
    bind(entry, subject, resolved(subject, range));
    return work(entry);
}

void checkCapture(const Entry& entry, int capture)
{
    if (capture < 0 || capture > entry.captureCount)
        throwArgument("The capture argument is not valid.");
}

/// Whether there is a further match; the first call starts at the range's beginning.
bool findNext(const Entry& entry, bool first)
{
    UErrorCode status = U_ZERO_ERROR;
    const bool found = first ? uregex_find(entry.icu, 0, &status) : uregex_findNext(entry.icu, &status);
    if (U_FAILURE(status)) {
        // An empty range has no index 0 to start at, and so simply no match.
        if (status == U_INDEX_OUTOFBOUNDS_ERROR && entry.boundRange.length == 0)
            return false;
        throwMatchError(entry, status);
    }
    return found;
}

/// The whole match and every capture, for each match (only the first when `firstOnly`).
std::vector<std::vector<RegexRange>> allMatches(const Entry& entry, bool firstOnly)
{
    std::vector<std::vector<RegexRange>> matches;
    for (bool first = true; findNext(entry, first); first = false) {
        std::vector<RegexRange>& groups = matches.emplace_back();
        for (int number = 0; number <= entry.captureCount; ++number)
            groups.push_back(group(entry, number));
        if (firstOnly)
            break;
    }
    return matches;
}

QString textOf(const QString& subject, RegexRange range)
{
    return range.found() && range.length > 0 ? subject.mid(range.location, range.length) : QString("");
}

QStringList texts(const QString& subject, const std::vector<RegexRange>& ranges)
{
    QStringList result;
    result.reserve(qsizetype(ranges.size()));
    for (const RegexRange& range : ranges)
        result.append(textOf(subject, range));
    return result;
}

void checkKeys(const Entry& entry, const RegexKeysAndCaptures& keys)
{
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const auto& [key, capture] = keys[index];
        if (key.isNull())
            throwArgument(formatText("The capture key (key %lu of %lu) is NULL.",
                                     {qulonglong(index + 1), qulonglong(keys.size())}));
        if (capture < 0 || capture > entry.captureCount)
            throwArgument(
                formatText("The capture argument %d (capture %lu of %lu) for key '%@' is not valid.",
                           {capture, qulonglong(index + 1), qulonglong(keys.size()), key}));
    }
}

QVariantMap dictionaryFor(const QString& subject, const std::vector<RegexRange>& groups,
                          const RegexKeysAndCaptures& keys)
{
    QVariantMap result;
    for (const auto& [key, capture] : keys)
        if (groups[std::size_t(capture)].found())
            result.insert(key, textOf(subject, groups[std::size_t(capture)]));
    return result;
}

struct Replaced {
    QString text;
    qsizetype count = 0;
};

/// Every match of the bound range replaced; the text covers that range alone.
Replaced replaceAll(const Entry& entry, const QString& replacement)
{
    if (replacement.isNull())
        throwArgument("The replacement string argument is NULL.");
    if (replacement.size() >= INT_MAX || entry.subject.size() / 2 + 2 * replacement.size() >= INT_MAX)
        throwArgument("Replacement string length exceeds INT_MAX.", "NSRangeException");

    const auto run = [&](std::vector<UChar>& output, std::int64_t& needed) {
        qsizetype count = 0;
        bool overflowed = false;
        UChar* end = output.data();
        int32_t room = int32_t(output.size());
        needed = 0;
        UErrorCode status = U_ZERO_ERROR;
        uregex_reset(entry.icu, 0, &status);
        if (status == U_INDEX_OUTOFBOUNDS_ERROR && entry.boundRange.length == 0)
            status = U_ZERO_ERROR;
        while (U_SUCCESS(status) && uregex_findNext(entry.icu, &status)) {
            needed += uregex_appendReplacement(entry.icu, characters(replacement),
                                               int32_t(replacement.size()), &end, &room, &status);
            ++count;
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                overflowed = true;
                status = U_ZERO_ERROR;
            }
        }
        if (U_SUCCESS(status))
            needed += uregex_appendTail(entry.icu, &end, &room, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING)
            overflowed = true;
        else if (U_FAILURE(status))
            throwMatchError(entry, status, {{regexKey::replacementString, replacement}});
        return std::pair(count, overflowed);
    };

    const qsizetype length = entry.boundRange.length;
    std::vector<UChar> output(std::size_t(length + length / 2 + 2 * replacement.size() + 16));
    std::int64_t needed = 0;
    auto [count, overflowed] = run(output, needed);
    if (overflowed) {
        if (needed >= INT_MAX - 4)
            throw RegexError("Replaced string length exceeds INT_MAX.", -1,
                             "NSInternalInconsistencyException");
        output.assign(std::size_t(needed + 8), 0);
        std::tie(count, overflowed) = run(output, needed);
    }
    return {QString::fromUtf16(reinterpret_cast<const char16_t*>(output.data()), qsizetype(needed)), count};
}

} // namespace

RegexError::RegexError(const QString& message, int code, QString name, QVariantMap userInfo)
    : ZVError(message, code, name == regexKey::errorDomain ? name : QString(regexKey::exceptionName))
    , name_(std::move(name))
    , userInfo_(std::move(userInfo))
{
}

bool isRegexValid(const QString& regex, ZVRegexOptions options)
{
    return captureCountForRegex(regex, options) >= 0;
}

int captureCount(const QString& regex, ZVRegexOptions options)
{
    checkPattern(regex);
    std::lock_guard lock(cache().mutex);
    return compiled(regex, options).captureCount;
}

int captureCountForRegex(const QString& regex, ZVRegexOptions options) noexcept
{
    try {
        return captureCount(regex, options);
    } catch (const RegexError&) {
        return -1;
    }
}

RegexRange rangeOfRegex(const QString& subject, const QString& regex, ZVRegexOptions options,
                        RegexRange range, int capture)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        checkCapture(entry, capture);
        return findNext(entry, true) ? group(entry, capture) : noMatch;
    });
}

bool isMatchedByRegex(const QString& subject, const QString& regex, ZVRegexOptions options, RegexRange range)
{
    return rangeOfRegex(subject, regex, options, range).found();
}

QString stringByMatching(const QString& subject, const QString& regex, ZVRegexOptions options,
                         RegexRange range, int capture)
{
    const RegexRange found = rangeOfRegex(subject, regex, options, range, capture);
    return found.found() ? textOf(subject, found) : QString();
}

QStringList componentsSeparatedByRegex(const QString& subject, const QString& regex, ZVRegexOptions options,
                                       RegexRange range)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        const RegexRange searched = entry.boundRange;
        // A piece and the separator's captures after it.
        std::vector<std::vector<RegexRange>> pieces;
        qsizetype pieceStart = searched.location;
        for (const std::vector<RegexRange>& match : allMatches(entry, false)) {
            // An empty match right where the last piece ended separates nothing.
            if (match[0].length == 0 && match[0].location == pieceStart)
                continue;
            std::vector<RegexRange>& piece = pieces.emplace_back(match);
            piece[0] = {pieceStart, match[0].location - pieceStart};
            pieceStart = match[0].location + match[0].length;
        }
        const qsizetype end = searched.location + searched.length;
        if (end > pieceStart)
            pieces.push_back({{pieceStart, end - pieceStart}});
        else
            while (!pieces.empty() && pieces.back()[0].length == 0)
                pieces.pop_back();

        QStringList result;
        for (const std::vector<RegexRange>& piece : pieces)
            result.append(texts(subject, piece));
        return result;
    });
}

QStringList componentsMatchedByRegex(const QString& subject, const QString& regex, ZVRegexOptions options,
                                     RegexRange range, int capture)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        checkCapture(entry, capture);
        QStringList result;
        for (const std::vector<RegexRange>& match : allMatches(entry, false))
            result.append(textOf(subject, match[std::size_t(capture)]));
        return result;
    });
}

QStringList captureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                            ZVRegexOptions options, RegexRange range)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        const auto matches = allMatches(entry, true);
        return matches.empty() ? QStringList() : texts(subject, matches.front());
    });
}

std::vector<QStringList> arrayOfCaptureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                                                ZVRegexOptions options, RegexRange range)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        std::vector<QStringList> result;
        for (const std::vector<RegexRange>& match : allMatches(entry, false))
            result.push_back(texts(subject, match));
        return result;
    });
}

QVariantMap dictionaryByMatchingRegex(const QString& subject, const QString& regex,
                                      const RegexKeysAndCaptures& keys, ZVRegexOptions options,
                                      RegexRange range)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        checkKeys(entry, keys);
        const auto matches = allMatches(entry, true);
        return matches.empty() ? QVariantMap() : dictionaryFor(subject, matches.front(), keys);
    });
}

std::vector<QVariantMap> arrayOfDictionariesByMatchingRegex(const QString& subject, const QString& regex,
                                                            const RegexKeysAndCaptures& keys,
                                                            ZVRegexOptions options, RegexRange range)
{
    return withRegex(subject, regex, options, range, [&](const Entry& entry) {
        checkKeys(entry, keys);
        std::vector<QVariantMap> result;
        for (const std::vector<RegexRange>& match : allMatches(entry, false))
            result.push_back(dictionaryFor(subject, match, keys));
        return result;
    });
}

QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            const QString& replacement, ZVRegexOptions options,
                                            RegexRange range)
{
    return withRegex(subject, regex, options, range,
                     [&](const Entry& entry) { return replaceAll(entry, replacement).text; });
}

qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, const QString& replacement,
                                    ZVRegexOptions options, RegexRange range)
{
    RegexRange searched;
    const Replaced replaced = withRegex(subject, regex, options, range, [&](Entry& entry) {
        searched = entry.boundRange;
        Replaced result = replaceAll(entry, replacement);
        // The subject is about to change; the copy held here would only cost it a copy of its own.
        if (result.count > 0)
            entry.unbind();
        return result;
    });
    if (replaced.count > 0)
        subject.replace(searched.location, searched.length, replaced.text);
    return replaced.count;
}

void clearStringCache()
{
    Cache& all = cache();
    std::lock_guard lock(all.mutex);
    all.last = nullptr;
    for (Entry& entry : all.entries)
        entry.clear();
    all.lru.fill(freshUse);
}

void flushCachedRegexData(const QString& subject)
{
    Cache& all = cache();
    std::lock_guard lock(all.mutex);
    for (Entry& entry : all.entries)
        if (entry.bound && entry.subject.constData() == subject.constData()
            && entry.subject.size() == subject.size())
            entry.unbind();
}

std::uint64_t regexCompilations()
{
    std::lock_guard lock(cache().mutex);
    return cache().compilations;
}
