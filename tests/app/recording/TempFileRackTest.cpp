#include "app/recording/ZVTempFileRack.h"
#include "framework/core/ZVError.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::byte> bytesFrom(qint64 first, qint64 count)
{
    std::vector<std::byte> bytes(static_cast<std::size_t>(count));
    for (qint64 index = 0; index < count; ++index)
        bytes[std::size_t(index)] = std::byte((first + index) % 251);
    return bytes;
}

} // namespace

TEST(TempFileRack, FilesSwitchAtTheLimitAndAreHandedOverWithoutRoom)
{
    const qint64 limit = 10'000;
    ZVTempFileRack rack(limit);
    for (qint64 written = 0; written < 25'000; written += 2'500)
        rack.append(bytesFrom(written, 2'500));
    EXPECT_EQ(rack.size(), 25'000);

    // Across the boundary of two closed files and into the current one.
    std::vector<std::byte> read(12'000);
    rack.read(read, 9'000);
    EXPECT_EQ(read, bytesFrom(9'000, 12'000));
    EXPECT_THROW(rack.read(read, 20'000), ZVError);

    const auto files = rack.retrieveFiles(24'000);
    ASSERT_EQ(files.size(), 3u);
    qint64 total = 0;
    for (const auto& file : files)
        total += file->GetEOF();
    EXPECT_EQ(files[0]->GetEOF(), limit);
    EXPECT_EQ(total, 24'000);
    std::vector<std::byte> tail(4'000);
    files[2]->ReadBlock(tail.data(), 0, 4'000);
    EXPECT_EQ(tail, bytesFrom(20'000, 4'000));
}
