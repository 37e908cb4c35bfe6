#include "app/support/Gzip.h"

#include "support/Testing.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray sample()
{
    QByteArray text;
    for (int line = 0; line < 5000; ++line)
        text += "line " + QByteArray::number(line * 7919 % 1000) + '\n';
    return text;
}

TEST(Gzip, RoundTripsAndGunzipReadsIt)
{
    const QByteArray original = sample();
    const auto packed = gzippedData(original);
    ASSERT_TRUE(packed);
    EXPECT_TRUE(isGzippedData(*packed));
    EXPECT_LT(packed->size(), original.size());
    EXPECT_EQ(gunzippedData(*packed), original);

    QTemporaryDir folder;
    QFile file(folder.filePath("a.gz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*packed);
    file.close();
    QProcess gzip;
    gzip.start("/usr/bin/gzip", {"-dc", file.fileName()});
    ASSERT_TRUE(gzip.waitForFinished());
    EXPECT_EQ(gzip.exitCode(), 0);
    EXPECT_EQ(gzip.readAllStandardOutput(), original);
}

TEST(Gzip, LevelsRunFromZeroToOne)
{
    const QByteArray original = sample();
    const auto stored = gzippedData(original, 0);
    const auto best = gzippedData(original, 1);
    ASSERT_TRUE(stored && best);
    EXPECT_GT(stored->size(), original.size());
    EXPECT_LT(best->size(), gzippedData(original, 0.05)->size());
    EXPECT_EQ(gunzippedData(*stored), original);
    EXPECT_EQ(gzippedData(original, 1.2), std::nullopt);
}

TEST(Gzip, WhatIsNotToBePackedOrUnpackedComesBackAsItIs)
{
    const QByteArray plain = "plain text";
    const QByteArray magic("\x1f\x8b rest", 7);
    EXPECT_EQ(gzippedData({}), QByteArray());
    EXPECT_EQ(gunzippedData({}), QByteArray());
    EXPECT_EQ(gzippedData(magic), magic);
    EXPECT_EQ(gunzippedData(plain), plain);
    EXPECT_FALSE(isGzippedData("\x1f"));
}

TEST(Gzip, DamagedDataGivesNothing)
{
    const QByteArray packed = *gzippedData(sample());
    QByteArray flipped = packed;
    flipped[packed.size() / 2] = char(flipped[packed.size() / 2] ^ 0x55);
    QByteArray badSum = packed;
    badSum[packed.size() - 6] = char(badSum[packed.size() - 6] ^ 1);

    for (const QByteArray& damaged : {packed.left(packed.size() / 2), packed.left(12), flipped, badSum})
        EXPECT_EQ(gunzippedData(damaged), std::nullopt) << damaged.size() << " bytes";
}

} // namespace
