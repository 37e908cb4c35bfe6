#pragma once

#include "framework/core/ZVError.h"

#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

/// ICU regular expressions on text: searching, splitting, extracting captures and replacing.
///
/// Compiled expressions live in one process-wide cache, keyed by pattern and options, and each keeps
/// the text it last searched bound to it, so repeating a pattern on the same text costs neither a
/// compilation nor a new hand-over of the characters. Any thread; one mutex serialises the work.
///
/// Failures throw `RegexError`: a pattern that does not compile (domain `regexErrorDomain`, the ICU
/// status as code), a range or capture out of bounds, or an error that ICU reports while matching.

/// ICU's own flag values, handed to it unchanged.
using ZVRegexOptions = std::uint32_t;
namespace regexOption {
constexpr ZVRegexOptions none = 0;
constexpr ZVRegexOptions caseInsensitive = 2;
constexpr ZVRegexOptions comments = 4;
constexpr ZVRegexOptions multiline = 8;
constexpr ZVRegexOptions literal = 16;
constexpr ZVRegexOptions dotAll = 32;
constexpr ZVRegexOptions unicodeWordBoundaries = 256;
constexpr ZVRegexOptions errorOnUnknownEscapes = 512;
} // namespace regexOption

/// A stretch of a text in UTF-16 units.
struct RegexRange {
    static constexpr qsizetype notFound = std::numeric_limits<qsizetype>::max();
    /// As a length: to the end of the text, whatever its length.
    static constexpr qsizetype toEnd = std::numeric_limits<qsizetype>::max();

    qsizetype location = 0;
    qsizetype length = toEnd;

    bool found() const { return location != notFound; }
    friend bool operator==(const RegexRange&, const RegexRange&) = default;
};

constexpr RegexRange wholeText{};
constexpr RegexRange noMatch{RegexRange::notFound, 0};

namespace regexKey {
constexpr auto errorDomain = "ZVICURegexErrorDomain";
constexpr auto exceptionName = "ZVICURegexException";
constexpr auto regex = "ZVICURegexRegex";
constexpr auto regexOptions = "ZVICURegexRegexOptions";
constexpr auto errorCode = "ZVICURegexErrorCode";
constexpr auto errorName = "ZVICURegexErrorName";
constexpr auto subjectString = "ZVICURegexSubjectString";
constexpr auto subjectRange = "ZVICURegexSubjectRange";
constexpr auto replacementString = "ZVICURegexReplacementString";
constexpr auto line = "ZVICURegexLine";
constexpr auto offset = "ZVICURegexOffset";
constexpr auto preContext = "ZVICURegexPreContext";
constexpr auto postContext = "ZVICURegexPostContext";
constexpr auto failureReason = "NSLocalizedFailureReason";
} // namespace regexKey

/// What went wrong, with ICU's details under the keys above. `name` says the kind: the error domain
/// for a pattern that does not compile, `regexKey::exceptionName` for an ICU failure while matching,
/// or "NSRangeException" and "NSInvalidArgumentException" for arguments out of bounds.
class RegexError : public ZVError {
public:
    RegexError(const QString& message, int code, QString name, QVariantMap userInfo = {});

    const QString& name() const { return name_; }
    const QVariantMap& userInfo() const { return userInfo_; }

private:
    QString name_;
    QVariantMap userInfo_;
};

/// Keys with the capture whose text each one takes.
using RegexKeysAndCaptures = std::vector<std::pair<QString, int>>;

// Queries of a pattern.
bool isRegexValid(const QString& regex, ZVRegexOptions options = regexOption::none);
/// The number of capture groups; throws when the pattern does not compile.
int captureCount(const QString& regex, ZVRegexOptions options = regexOption::none);
/// The number of capture groups, or -1 when the pattern does not compile.
int captureCountForRegex(const QString& regex, ZVRegexOptions options = regexOption::none) noexcept;

// Searching. A range's length of `RegexRange::toEnd` reaches to the end of the subject.
bool isMatchedByRegex(const QString& subject, const QString& regex, ZVRegexOptions options = 0,
                      RegexRange range = wholeText);
/// The range of the first match, or of one of its captures; `noMatch` when there is none or the
/// capture did not take part.
RegexRange rangeOfRegex(const QString& subject, const QString& regex, ZVRegexOptions options = 0,
                        RegexRange range = wholeText, int capture = 0);
/// The text of that range; a null string when nothing matched.
QString stringByMatching(const QString& subject, const QString& regex, ZVRegexOptions options = 0,
                         RegexRange range = wholeText, int capture = 0);

// Every match.
/// The pieces between the matches, each followed by the texts of the separator's captures. Trailing
/// empty pieces are dropped; a range without a match is one piece.
QStringList componentsSeparatedByRegex(const QString& subject, const QString& regex,
                                       ZVRegexOptions options = 0, RegexRange range = wholeText);
/// For every match the text of one capture (0 for the whole match); empty for one that did not take part.
QStringList componentsMatchedByRegex(const QString& subject, const QString& regex, ZVRegexOptions options = 0,
                                     RegexRange range = wholeText, int capture = 0);
/// The first match and each of its captures.
QStringList captureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                            ZVRegexOptions options = 0, RegexRange range = wholeText);
/// For every match, the match and each of its captures.
std::vector<QStringList> arrayOfCaptureComponentsMatchedByRegex(const QString& subject, const QString& regex,
                                                                ZVRegexOptions options = 0,
                                                                RegexRange range = wholeText);
/// For the first match, each key with the text of its capture; a capture that did not take part leaves
/// its key out.
QVariantMap dictionaryByMatchingRegex(const QString& subject, const QString& regex,
                                      const RegexKeysAndCaptures& keys, ZVRegexOptions options = 0,
                                      RegexRange range = wholeText);
/// The same for every match.
std::vector<QVariantMap> arrayOfDictionariesByMatchingRegex(const QString& subject, const QString& regex,
                                                            const RegexKeysAndCaptures& keys,
                                                            ZVRegexOptions options = 0,
                                                            RegexRange range = wholeText);

// Replacing; the replacement may name captures as $1 and so on.
/// The text of the range, with every match replaced.
QString stringByReplacingOccurrencesOfRegex(const QString& subject, const QString& regex,
                                            const QString& replacement, ZVRegexOptions options = 0,
                                            RegexRange range = wholeText);
/// Replaces in the subject, within the range, and answers the number of replacements.
qsizetype replaceOccurrencesOfRegex(QString& subject, const QString& regex, const QString& replacement,
                                    ZVRegexOptions options = 0, RegexRange range = wholeText);

// The cache.
/// Drops every compiled expression.
void clearStringCache();
/// Lets go of the text, so that its next search hands it to ICU afresh.
void flushCachedRegexData(const QString& subject);
/// How many patterns have been compiled since the program started, for watching the cache.
std::uint64_t regexCompilations();
