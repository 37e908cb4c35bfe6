#include "app/support/RegexEngine.h"

#include "support/Testing.h"

#include <unicode/utypes.h>

#include <thread>

namespace {

TEST(Regex, SplitsAtSeparatorsDroppingTrailingEmptyPieces)
{
    const struct {
        QString subject;
        QString regex;
        QStringList pieces;
    } cases[] = {
        {"a,b,,", ",", {"a", "b"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {"a1b22c", "(\\d)+", {"a", "1", "b", "2", "c"}},
        {"abc", "x*", {"a", "b", "c"}},
        {",a", ",", {"", "a"}},
    };
    for (const auto& [subject, regex, pieces] : cases)
        EXPECT_EQ(componentsSeparatedByRegex(subject, regex), pieces)
            << subject.toStdString() << " / " << regex.toStdString();

    EXPECT_EQ(componentsSeparatedByRegex("x,a,b,y", ",", 0, {2, 3}), QStringList({"a", "b"}));
}

TEST(Regex, InvalidPatternHasNoCapturesAndSaysWhere)
{
    EXPECT_EQ(captureCountForRegex("("), -1);
    EXPECT_FALSE(isRegexValid("("));
    EXPECT_EQ(captureCountForRegex("(a)(b(c))?"), 3);

    try {
        rangeOfRegex("text", "ab(c");
        FAIL() << "compiled";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.domain(), regexKey::errorDomain);
        EXPECT_EQ(error.code(), U_REGEX_MISMATCHED_PAREN);
        EXPECT_EQ(error.message(), "There was an error compiling the regular expression.");
        EXPECT_EQ(error.userInfo().value(regexKey::line).toInt(), 1);
        EXPECT_TRUE(error.userInfo().contains(regexKey::offset));
        EXPECT_THAT(error.userInfo().value(regexKey::failureReason).toString().toStdString(),
                    testing::HasSubstr("<<HERE>>"));
    }
}

TEST(Regex, FindsRangesAndCaptures)
{
    const QString subject = "key=value; other=thing";
    EXPECT_EQ(rangeOfRegex(subject, "(\\w+)=(\\w+)"), RegexRange({0, 9}));
    EXPECT_EQ(rangeOfRegex(subject, "(\\w+)=(\\w+)", 0, wholeText, 2), RegexRange({4, 5}));
    EXPECT_EQ(rangeOfRegex(subject, "(\\w+)=(\\w+)", 0, {5, RegexRange::toEnd}), RegexRange({11, 11}));
    EXPECT_EQ(rangeOfRegex(subject, "(x)?key"), RegexRange({0, 3}));
    EXPECT_EQ(rangeOfRegex(subject, "(x)?key", 0, wholeText, 1), noMatch);
    EXPECT_EQ(rangeOfRegex(subject, "nothing"), noMatch);
    EXPECT_TRUE(stringByMatching(subject, "nothing").isNull());
    EXPECT_EQ(stringByMatching(subject, "O(T)HER", regexOption::caseInsensitive, wholeText, 1), "t");
    EXPECT_TRUE(isMatchedByRegex(subject, "^key", regexOption::multiline));
    // A range's start is where the text starts, for the anchors too.
    EXPECT_TRUE(isMatchedByRegex(subject, "^value", 0, {4, RegexRange::toEnd}));

    EXPECT_EQ(componentsMatchedByRegex(subject, "(\\w+)=(\\w+)", 0, wholeText, 1),
              QStringList({"key", "other"}));
    EXPECT_EQ(componentsMatchedByRegex("ab b", "(a)?b", 0, wholeText, 1), QStringList({"a", ""}));
    EXPECT_EQ(captureComponentsMatchedByRegex(subject, "(\\w+)=(\\w+)"),
              QStringList({"key=value", "key", "value"}));
    EXPECT_EQ(captureComponentsMatchedByRegex(subject, "nothing"), QStringList());
    const auto all = arrayOfCaptureComponentsMatchedByRegex(subject, "(\\w+)=(\\w+)");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], QStringList({"other=thing", "other", "thing"}));

    const RegexKeysAndCaptures keys = {{"name", 1}, {"value", 2}, {"prefix", 3}};
    EXPECT_EQ(dictionaryByMatchingRegex(subject, "(\\w+)=(\\w+)(x)?", keys),
              QVariantMap({{"name", "key"}, {"value", "value"}}));
    const auto dictionaries = arrayOfDictionariesByMatchingRegex(subject, "(\\w+)=(\\w+)(x)?", keys);
    ASSERT_EQ(dictionaries.size(), 2u);
    EXPECT_EQ(dictionaries[1].value("value"), "thing");
}

TEST(Regex, RefusesRangesAndCapturesOutOfBounds)
{
    const auto name = [](auto call) {
        try {
            call();
        } catch (const RegexError& error) {
            return error.name() + ": " + error.message();
        }
        return QString();
    };
    EXPECT_EQ(name([] {
                  rangeOfRegex("abc", "b", 0, {1, 3});
              }),
              "NSRangeException: Range or index out of bounds.");
    EXPECT_EQ(name([] {
                  rangeOfRegex("abc", "b", 0, {4, RegexRange::toEnd});
              }),
              "NSRangeException: Range or index out of bounds.");
    EXPECT_EQ(name([] { rangeOfRegex("abc", "(b)", 0, wholeText, 2); }),
              "NSInvalidArgumentException: The capture argument is not valid.");
    EXPECT_EQ(
        name([] {
            dictionaryByMatchingRegex("abc", "(b)", {{"x", 2}});
        }),
        "NSInvalidArgumentException: The capture argument 2 (capture 1 of 1) for key 'x' is not valid.");
    EXPECT_EQ(name([] { stringByReplacingOccurrencesOfRegex("abc", "(b)", "$2"); }).left(29),
              "ZVICURegexException: ICU regu");
    EXPECT_EQ(name([] { rangeOfRegex("abc", QString()); }),
              "NSInvalidArgumentException: The regular expression argument is NULL.");
    EXPECT_EQ(name([] { stringByReplacingOccurrencesOfRegex("abc", "b", QString()); }),
              "NSInvalidArgumentException: The replacement string argument is NULL.");
    // An empty text is a text.
    EXPECT_EQ(name([] { rangeOfRegex(QString(""), "b"); }), QString());
}

TEST(Regex, ReplacesWithinTheRange)
{
    EXPECT_EQ(stringByReplacingOccurrencesOfRegex("a1b22c333", "\\d+", "<$0>"), "a<1>b<22>c<333>");
    EXPECT_EQ(stringByReplacingOccurrencesOfRegex("a1b22c333", "\\d+", "#", 0, {2, 4}), "b#c");
    EXPECT_EQ(stringByReplacingOccurrencesOfRegex("abc", "x", "y"), "abc");
    EXPECT_EQ(stringByReplacingOccurrencesOfRegex("", "x*", "y"), "y");
    // Longer than the first guess at the room needed.
    const QString many(300, 'a');
    EXPECT_EQ(stringByReplacingOccurrencesOfRegex(many, "a", "bbbbbbbbbb"), QString(3000, 'b'));

    QString text = "one two three";
    EXPECT_EQ(replaceOccurrencesOfRegex(text, "t(\\w)", "T$1", 0, {4, RegexRange::toEnd}), 2);
    EXPECT_EQ(text, "one Two Three");
    // The changed text is searched as it now is.
    EXPECT_EQ(rangeOfRegex(text, "Three"), RegexRange({8, 5}));
    EXPECT_EQ(replaceOccurrencesOfRegex(text, "x", "y"), 0);
    EXPECT_EQ(text, "one Two Three");
}

TEST(Regex, CompilesEachPatternOnceUntilTheCacheIsCleared)
{
    clearStringCache();
    const auto before = regexCompilations();
    const QString pattern = "cached (\\d)";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Equal texts in other strings are the same pattern.
        EXPECT_EQ(rangeOfRegex("a cached 5", QString(pattern.data(), pattern.size())), RegexRange({2, 8}));
        EXPECT_EQ(captureCount(pattern), 1);
    }
    EXPECT_EQ(regexCompilations(), before + 1);
    captureCount(pattern, regexOption::caseInsensitive);
    EXPECT_EQ(regexCompilations(), before + 2);

    // Many more patterns than the cache holds push the first out.
    for (int index = 0; index < 200; ++index)
        captureCount(QString("p%1").arg(index));
    const auto afterMany = regexCompilations();
    captureCount(pattern);
    EXPECT_EQ(regexCompilations(), afterMany + 1);

    clearStringCache();
    captureCount(pattern);
    EXPECT_EQ(regexCompilations(), afterMany + 2);
    flushCachedRegexData("a cached 5");
}

TEST(Regex, ServesManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int number = 0; number < 4; ++number)
        threads.emplace_back([&, number] {
            const QString subject = QString("x%1,y%1,z%1").arg(number);
            for (int round = 0; round < 500; ++round)
                if (componentsSeparatedByRegex(subject, round % 2 ? "," : "[,]").size() != 3
                    || stringByMatching(subject, "y(\\d)", 0, wholeText, 1) != QString::number(number))
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
