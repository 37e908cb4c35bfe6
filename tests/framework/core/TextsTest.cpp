#include "framework/core/CMark.h"
#include "framework/core/Strings.h"
#include "platform/system/Bundle.h"
#include "support/Testing.h"

TEST(Strings, FillsPlaceholdersOnce)
{
    EXPECT_EQ(localized("%@ has %ld of %02d, %0.01f%%", "%d", 5'000'000'000, 7, 2.26),
              "%d has 5000000000 of 07, 2.3%");
    EXPECT_EQ(localized("%2$@ %1$@ %3$@", "a", "b"), "b a %3$@");
    EXPECT_EQ(localized("Korvane Tarn opens %@", "Korvane Tarn.wav"), "Korvane Vell opens Korvane Tarn.wav");
    EXPECT_EQ(localized("Error 95"), "The file is too large for this volume.");
}

TEST(Strings, TheTableGivesEachKeyOneSentence)
{
    // A second entry for a key would silently win over the first.
    QFile file(resourcePath("strings/en.strings"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    static const QRegularExpression entry(R"re(^"((?:[^"\\]|\\.)*)" = "(?:[^"\\]|\\.)*";$)re");
    QSet<QString> keys;
    int number = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        ++number;
        if (line.isEmpty() || line.startsWith("//"))
            continue;
        const auto match = entry.match(line);
        EXPECT_TRUE(match.hasMatch()) << "line " << number;
        EXPECT_FALSE(keys.contains(match.captured(1))) << "line " << number << ": " << qPrintable(line);
        keys.insert(match.captured(1));
    }
}

TEST(MarkerPattern, CountsOnInItsFirstNumber)
{
    const std::pair<QString, QString> cases[] = {
        {"Take 007 of 12", "Take 008 of 12"},
        {"9", "10"},
        {"100% 65535", "101% 65535"},
        {"20261226", "20261227"},
        {"Verse", "Verse"},
    };
    for (const auto& [pattern, next] : cases) {
        SCOPED_TRACE(pattern.toStdString());
        MarkPrefs parts = AnalyzeMarker(pattern);
        EXPECT_EQ(CreateMarker(parts), pattern);
        ++parts.value;
        EXPECT_EQ(CreateMarker(parts), next);
    }
}
