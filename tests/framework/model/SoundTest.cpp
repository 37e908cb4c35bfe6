#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/model/ZVSoundReader.h"
#include "platform/system/Threads.h"
#include "support/FullDisk.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <limits>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::ThrowsMessage;

namespace {

Samples summaryOf(const SoundData& data, Frame from, Frame to, std::size_t columns, int channel = 0)
{
    Samples peaks(columns);
    data.retrieveSummary(from, to, channel, peaks);
    return peaks;
}

float peakOf(const Samples& samples, Frame from, Frame to)
{
    float peak = 0;
    for (Frame frame = std::max<Frame>(from, 0); frame < std::min(to, std::ssize(samples)); ++frame)
        peak = std::max(peak, std::abs(samples[std::size_t(frame)]));
    return peak;
}

/// Columns show at least their own peak, and nothing from further away than a summary point.
void expectSummaryOf(const Planes& planes, const SoundData& data)
{
    constexpr Frame columns = 37;
    const Frame width = data.length() / columns + 1;
    for (int channel = 0; channel < std::ssize(planes); ++channel) {
        const Samples& samples = planes[std::size_t(channel)];
        Frame from = 0;
        for (const float peak : summaryOf(data, 0, columns * width, columns, channel)) {
            ASSERT_GE(peak, peakOf(samples, from, from + width));
            ASSERT_LE(peak, peakOf(samples, from - 511, from + width + 511));
            from += width;
        }
    }
}

/// Each column of [from, to) shows at least the peak of its frames, as the views ask for them, and nothing
/// from further away than a summary point; also where columns are narrower than a frame.
void expectColumnsOf(const Samples& samples, const SoundData& data, Frame from, Frame to, std::size_t columns)
{
    const double width = double(to - from) / double(columns);
    const auto edge = [&](std::size_t index) {
        return index == columns ? to : from + Frame(double(index) * width);
    };
    std::size_t index = 0;
    for (const float peak : summaryOf(data, from, to, columns)) {
        const Frame start = edge(index);
        const Frame end = std::max(edge(++index), start + 1);
        ASSERT_GE(peak, peakOf(samples, start, end)) << index;
        ASSERT_LE(peak, peakOf(samples, start - 511, end + 511)) << index;
    }
}

/// Quiet noise with a few clicks, so that a misplaced or stale peak shows.
Samples clicks(Frame frames, std::mt19937& random)
{
    Samples samples = noise(frames, unsigned(random()), 0.01f);
    for (Frame click = 0; click < frames / 1500; ++click)
        samples[random() % samples.size()] = float(random() % 32768) / 32768;
    return samples;
}

qint64 bytesInTemporaryFiles()
{
    const CTempFile probe;
    qint64 total = 0;
    for (const QFileInfo& file : QFileInfo(probe.path()).dir().entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

} // namespace

TEST(Sound, RandomEditsUndosAndRedosAgreeWithPlainVectors)
{
    const ScopedSetting budget(setting::maxRAMUsage, 0.25);
    const ZVSmartEdits::Deactivation hardEdges;
    const auto held = [] { return ZVDataFragmentManager::bytesHeld(); };
    ASSERT_TRUE(eventually([&] { return held() == 0; }));
    std::mt19937 random(7);
    const auto upTo = [&](Frame limit) { return Frame(random() % std::uint64_t(limit + 1)); };

    std::vector<Planes> history{{clicks(20'000, random), clicks(20'000, random)}};
    std::size_t present = 0;
    TestOwner owner;
    TrackPtr track = owner.own(trackOf(history[0], 44100, 3));

    for (int round = 0; round < 3000; ++round) {
        const Frame choice = upTo(9);
        if (choice < 3 && present > 0) {
            owner.undo.undo();
            --present;
        } else if (choice < 5 && present + 1 < history.size()) {
            owner.undo.redo();
            ++present;
        } else {
            const Frame length = track->sound().length();
            const Frame start = upTo(length);
            const ZVSoundSelection range(start, std::min(length, start + upTo(length / 4)));
            const Frame frames = upTo(5000);
            const Frame origin = upTo(length);
            const SoundData material = choice < 7 ? track->sound().data().slice(origin, origin + frames)
                                       : choice == 7
                                           ? SoundData(track->sound().quality(), frames)
                                           : dataOf({clicks(frames, random), clicks(frames, random)});
            track->safeSwapWith(range, material, ZVProcessing::none(), "Edit");

            Planes next = history[present];
            const Planes inserted = planesOf(material);
            for (std::size_t channel = 0; channel < 2; ++channel) {
                Samples& samples = next[channel];
                samples.insert(samples.erase(samples.begin() + range.start(), samples.begin() + range.end()),
                               inserted[channel].begin(), inserted[channel].end());
            }
            history.resize(++present);
            history.push_back(std::move(next));
        }
        ASSERT_TRUE(planesOf(*track) == history[present]) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(expectSummaryOf(history[present], track->sound().data()))
            << "round " << round;
    }
    EXPECT_GT(bytesInTemporaryFiles(), 0);

    while (owner.undo.canUndo())
        owner.undo.undo();
    EXPECT_TRUE(planesOf(*track) == history[0]);

    // With the sound and its history gone, nothing of their fragments and summaries stays counted.
    owner.undo.removeAllActions();
    track.reset();
    EXPECT_TRUE(eventually([&] { return held() == 0; })) << held();
}

TEST(Sound, LongSoundsKeepSamplesAndSummaryInEveryQuality)
{
    std::mt19937 random(1);
    for (const auto& [bytes, channels] : {std::pair{2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 2}}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes, " << channels << " channels");
        Planes planes;
        for (int channel = 0; channel < channels; ++channel)
            planes.push_back(clicks(700'001, random));
        const SoundData data = dataOf(planes, 44100, bytes);
        EXPECT_TRUE(planesOf(data) == planes);
        expectSummaryOf(planes, data);
    }
}

TEST(Sound, ASoundOfManySmallPiecesKeepsItsSummaryAtEveryZoom)
{
    std::mt19937 random(11);
    const Samples samples = clicks(400'000, random);
    const SoundData whole = dataOf({samples}, 44100, 2);
    const Samples stored = planesOf(whole)[0];
    SoundData pieces(whole.quality());
    Samples expected;
    while (pieces.length() < 300'000) {
        const Frame length = Frame(random() % 700) + 1;
        const Frame from = Frame(random() % std::uint64_t(400'000 - length));
        pieces.append(whole.slice(from, from + length));
        expected.insert(expected.end(), stored.begin() + from, stored.begin() + from + length);
    }
    const Frame length = pieces.length();
    for (const auto& [from, to, columns] : {std::tuple{Frame(0), length, std::size_t(1601)},
                                            {0, length, 37},
                                            {150'000, 150'300, 1601},
                                            {length - 5000, length, 1000}}) {
        SCOPED_TRACE(testing::Message() << columns << " columns from " << from << " to " << to);
        expectColumnsOf(expected, pieces, from, to, columns);
    }
}

TEST(Sound, AllChannelsAtOnceShowWhatEachShowsAlone)
{
    std::mt19937 random(5);
    // The first channel is silent in its first half, where the others still show.
    Samples first = clicks(200'000, random);
    std::fill(first.begin(), first.begin() + 100'000, 0.0f);
    const SoundData whole = dataOf({first, clicks(200'000, random), clicks(200'000, random)}, 44100, 2);
    SoundData pieces(whole.quality());
    while (pieces.length() < 150'000) {
        const Frame length = Frame(random() % 900) + 1;
        const Frame from = Frame(random() % std::uint64_t(200'000 - length));
        pieces.append(whole.slice(from, from + length));
    }
    const Frame length = pieces.length();
    for (const auto& [from, to, columns] : {std::tuple{Frame(0), length, std::size_t(1601)},
                                            {-300, 1000, 7},
                                            {length - 10, length + 500, 40}}) {
        SCOPED_TRACE(testing::Message() << columns << " columns from " << from << " to " << to);
        // One more than the sound has, which stays silent.
        std::vector<Samples> channels(4, Samples(columns, -1.0f));
        pieces.retrieveSummary(from, to, channels);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(channels[std::size_t(channel)], summaryOf(pieces, from, to, columns, channel))
                << channel;
        EXPECT_THAT(channels[3], testing::Each(0.0f));
    }
}

TEST(Sound, ADeletedClickLeavesTheSummary)
{
    Samples samples(2000, 0.125f);
    samples[700] = 1;
    SoundData data = dataOf({samples});
    EXPECT_THAT(summaryOf(data, -2000, 4000, 3), ElementsAre(0, 1, 0));

    data.replace(700, 701, {});
    EXPECT_THAT(summaryOf(data, 0, 1999, 1), ElementsAre(0.125f));
}

TEST(Sound, WritingLeavesSnapshotsAloneAndRefusesPositionsOutside)
{
    using Values = std::vector<std::int8_t>;
    const SoundPtr sound = ZVSound::soundWithQuality({8000, 1, 1});
    const auto write = [&](const Values& values, Frame position) {
        return sound->writeData(std::as_bytes(std::span(values)), position);
    };
    const auto read = [](const SoundData& data) {
        Values values(std::size_t(data.length() + 2), 99);
        data.readData(std::as_writable_bytes(std::span(values)), -1);
        return values;
    };

    EXPECT_EQ(write({1, 2}, 0), 2);
    EXPECT_EQ(write({3}, 2), 1);
    SoundData snapshot = sound->data();
    EXPECT_EQ(write({4}, 3), 1);
    snapshot.append(std::as_bytes(std::span<const std::int8_t>(Values{9})));
    EXPECT_EQ(write({5}, 1), 1);
    EXPECT_EQ(write({6}, -1), 0);
    EXPECT_EQ(write({6}, 5), 0);
    EXPECT_EQ(read(sound->data()), (Values{0, 1, 5, 3, 4, 0}));
    EXPECT_EQ(read(snapshot), (Values{0, 1, 2, 3, 9, 0}));

    sound->setLength(1);
    sound->setLength(3);
    EXPECT_EQ(read(sound->data()), (Values{0, 1, 0, 0, 0}));
}

TEST(Sound, SwappingExchangesTheSelectionWithTheWholeOtherSound)
{
    const SoundPtr sound = soundOf({{1, 2, 3, 4}});
    const SoundPtr other = soundOf({{9}});
    sound->setSelection({3, 1});
    sound->swapWith(*other);
    EXPECT_EQ(planesOf(*sound), (Planes{{1, 9, 4}}));
    EXPECT_EQ(planesOf(*other), (Planes{{2, 3}}));

    sound->setSelection({-5, 50});
    EXPECT_EQ(sound->selection(), ZVSoundSelection(0, 3));
    sound->setSelection({50, 50});
    EXPECT_EQ(sound->selection().start(), 50);
}

TEST(Sound, PositionsBeyond32BitsWork)
{
    constexpr Frame far = 6'000'000'000;
    const TrackPtr track = ZVTrack::trackForSound(SoundData({44100, 4, 1}, 2 * far));
    track->safeSwapWith({far, far}, dataOf({{0.5f, -0.25f}}), ZVProcessing::none(), {});
    track->clear({0, 10}, ZVProcessing::none());

    EXPECT_EQ(pullAll(*track->sound().readFrom(far - 11, far - 7)), (Planes{{0, 0.5f, -0.25f, 0}}));
    EXPECT_THAT(summaryOf(track->sound().data(), 0, 2 * far, 3), ElementsAre(0, 0.5f, 0));
}

TEST(Sound, AFullDiskFailsTheEditAndChangesNothing)
{
    const Planes planes{noise(5000)};
    TestOwner owner;
    const TrackPtr track = owner.own(trackOf(planes));
    const ScopedSetting budget(setting::maxRAMUsage, 0);

    EXPECT_THAT(
        [&] {
            const FullDisk full;
            track->clear({1000, 2000}, ZVProcessing::none());
        },
        ThrowsMessage<ZVError>("Disk full."));
    EXPECT_TRUE(planesOf(*track) == planes);
    EXPECT_FALSE(owner.undo.isEdited());
}

TEST(Sound, DiskSpaceIsReusedAndGivenBack)
{
    const ScopedSetting budget(setting::maxRAMUsage, 0);
    const Planes planes{noise(1'200'000)};
    const qint64 before = bytesInTemporaryFiles();
    {
        const SoundData kept = dataOf(planes);
        dataOf(planes);
        const qint64 forTwo = bytesInTemporaryFiles();
        for (int round = 0; round < 5; ++round)
            dataOf(planes);
        EXPECT_EQ(bytesInTemporaryFiles(), forTwo);
        EXPECT_TRUE(planesOf(kept) == planes);
    }
    EXPECT_EQ(bytesInTemporaryFiles(), before);
}

TEST(Sound, MemoryKeptReadyForFragmentsStaysWithinTheBudget)
{
    constexpr qint64 mebibyte = 1 << 20;
    const auto heldIs = [](qint64 bytes) {
        return eventually([&] { return ZVDataFragmentManager::bytesHeld() == bytes; });
    };
    const ScopedSetting budget(setting::maxRAMUsage, 12);

    std::vector<std::unique_ptr<ZVDataFragment>> fragments;
    fragments.push_back(ZVDataFragmentManager::allocate(2 * mebibyte));
    // Blocks are made ready for the next fragments of that size, as far as the budget goes; more, which
    // earlier sounds of the process may have left, go.
    EXPECT_TRUE(heldIs(12 * mebibyte));
    // Smaller fragments take the room of ready blocks.
    for (int count = 0; count < 8; ++count)
        fragments.push_back(ZVDataFragmentManager::allocate(mebibyte));
    EXPECT_TRUE(heldIs(12 * mebibyte));
    {
        // A block let go of beyond a smaller budget is not kept, and neither are the ready ones.
        const ScopedSetting smaller(setting::maxRAMUsage, 6);
        fragments.erase(fragments.begin());
        EXPECT_TRUE(heldIs(8 * mebibyte));
    }
    fragments.clear();
    EXPECT_TRUE(heldIs(0));
}

TEST(Sound, MemoryOfFragmentsLetGoOfGoesBackToTheSystem)
{
    constexpr qint64 mebibyte = 1 << 20;
    const auto resident = [] {
        QFile statm("/proc/self/statm");
        statm.open(QIODevice::ReadOnly);
        return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
    };
    const ScopedSetting budget(setting::maxRAMUsage, 400);
    std::vector<std::unique_ptr<ZVDataFragment>> fragments;
    for (int count = 0; count < 96; ++count) {
        fragments.push_back(ZVDataFragmentManager::allocate(2 * mebibyte));
        std::memset(fragments.back()->memory().data(), 0x5a, 2 * mebibyte);
    }
    const qint64 full = resident();
    fragments.clear();
    // A few blocks stay ready for the next fragments; the rest are the system's again.
    EXPECT_TRUE(eventually([&] { return resident() < full - 150 * mebibyte; }));
    // The places they leave serve new fragments, none of them shared.
    for (int count = 0; count < 96; ++count) {
        fragments.push_back(ZVDataFragmentManager::allocate(2 * mebibyte));
        const auto memory = fragments.back()->memory();
        ASSERT_EQ(std::ssize(memory), 2 * mebibyte);
        std::memset(memory.data(), count, memory.size());
    }
    std::vector<std::byte> expected(2 * mebibyte);
    std::vector<quintptr> places;
    for (int count = 0; count < 96; ++count) {
        std::memset(expected.data(), count, expected.size());
        const auto memory = fragments[std::size_t(count)]->memory();
        EXPECT_EQ(std::memcmp(memory.data(), expected.data(), expected.size()), 0);
        places.push_back(quintptr(memory.data()));
    }
    // Let go of beyond a budget of nothing, they take the ready blocks with them, which would otherwise
    // stay for the tests that follow in this process.
    const ScopedSetting none(setting::maxRAMUsage, 0);
    fragments.clear();
    EXPECT_TRUE(eventually([] { return ZVDataFragmentManager::bytesHeld() == 0; }));
    // Their places go back too, but for one run of 32 kept for the next.
    const auto placesMapped = [&] {
        QFile maps("/proc/self/maps");
        maps.open(QIODevice::ReadOnly);
        std::vector<std::pair<quintptr, quintptr>> ranges;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> bounds = line.split(' ').value(0).split('-');
            if (bounds.size() == 2)
                ranges.emplace_back(bounds[0].toULongLong(nullptr, 16), bounds[1].toULongLong(nullptr, 16));
        }
        return std::ranges::count_if(places, [&](quintptr place) {
            return std::ranges::any_of(
                ranges, [&](const auto& range) { return place >= range.first && place < range.second; });
        });
    };
    EXPECT_TRUE(eventually([&] { return placesMapped() <= 32; })) << placesMapped();
    // A place given back is whoever maps it next's to use; the sanitizer, when there is one, reports a
    // use of what it still watches there.
    for (const quintptr place : places) {
        void* const mapped =
            mmap(reinterpret_cast<void*>(place), std::size_t(2 * mebibyte), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        std::memset(mapped, 1, std::size_t(2 * mebibyte));
        munmap(mapped, std::size_t(2 * mebibyte));
    }
}

TEST(Sound, SummariesTakeTheirShareOfTheBudget)
{
    constexpr qint64 mebibyte = 1 << 20;
    const auto held = [] { return ZVDataFragmentManager::bytesHeld(); };
    const ScopedSetting budget(setting::maxRAMUsage, 3);
    ASSERT_TRUE(eventually([&] { return held() == 0; }));

    // Some 1.2 MiB of points for two channels.
    constexpr Frame frames = 300'000 * SoundSummary::framesPerPoint;
    auto summary = std::make_unique<SoundSummary>(2, frames);
    const qint64 one = held();
    EXPECT_EQ(one, SoundSummary::bytesFor(2, frames));
    EXPECT_GE(one, 2 * 300'000 * 2);
    {
        // A copy counts as much again, and a move nothing more.
        SoundSummary copy = *summary;
        const SoundSummary moved = std::move(copy);
        EXPECT_EQ(held(), 2 * one);
        copy = moved;
        EXPECT_EQ(held(), 3 * one);
    }
    const SoundSummary second = *summary;
    // Two summaries leave no room for a block of 2 MiB, which goes to disk; without the copy, it fits.
    EXPECT_TRUE(ZVDataFragmentManager::allocate(2 * mebibyte)->memory().empty());
    summary.reset();
    EXPECT_EQ(held(), one);
    EXPECT_FALSE(ZVDataFragmentManager::allocate(mebibyte)->memory().empty());
}

// A recording's summary grows from nothing as its blocks come; the points written before each growth
// must reach the levels that the growth adds, or a zoomed-out view misses the loudest of them.
TEST(Sound, ASummaryGrownBlockByBlockKeepsEveryPeakAtEveryLevel)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> quiet(-0.1f, 0.1f);
    constexpr Frame total = 700'000;
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        Samples planes(std::size_t(total * channels));
        for (float& sample : planes)
            sample = quiet(random);
        // The loudest samples come first, before the summary has grown any level above its points.
        for (int channel = 0; channel < channels; ++channel) {
            planes[std::size_t(channel * total)] = -0.9f + 0.05f * float(channel);
            planes[std::size_t(channel * total + 5000)] = 0.7f;
            planes[std::size_t(channel * total + 650'000)] = 0.5f;
        }
        SoundSummary summary(channels);
        EXPECT_EQ(summary.peak(0, 0, 1), 0);
        Frame position = 0;
        for (const Frame frames : {1, 1000, 7000, 90'000, 601'999}) {
            summary.writeSummaryAt(position, AudioBlock(planes.data() + position, channels, frames, total));
            position += frames;
        }

        const auto pointPeak = [&](int channel, Frame point) {
            const Frame first = point * SoundSummary::framesPerPoint;
            const Frame end = std::min(total, first + SoundSummary::framesPerPoint);
            return SoundSummary::peakOf(std::span<const float>(planes).subspan(
                std::size_t(channel * total + first), std::size_t(end - first)));
        };
        std::vector<std::pair<Frame, Frame>> ranges{
            {0, 1}, {0, total}, {1, 2}, {total - 1, total}, {5000, 5001}};
        for (int count = 0; count < 300; ++count) {
            const Frame from = Frame(random() % total);
            ranges.emplace_back(from, from + Frame(random() % std::uint64_t(total - from + 1)));
        }
        for (const auto& [from, to] : ranges) {
            for (int channel = 0; channel < channels; ++channel) {
                SoundSummary::Peak expected = 0;
                for (Frame point = from / SoundSummary::framesPerPoint;
                     from < to && point * SoundSummary::framesPerPoint < to; ++point)
                    expected = std::max(expected, pointPeak(channel, point));
                ASSERT_EQ(summary.peak(channel, from, to), expected) << from << " to " << to;
            }
        }
    }
}

// A header may claim the longest length with many channels; two such files read together must not wrap
// the count of memory and so lift the budget.
TEST(Sound, RoomKeptForEndlessSoundsStaysWithinTheBudget)
{
    const auto held = [] { return ZVDataFragmentManager::bytesHeld(); };
    const ScopedSetting budget(setting::maxRAMUsage, 3);
    ASSERT_TRUE(eventually([&] { return held() == 0; }));
    {
        const qint64 endless = SoundSummary::bytesFor(64, std::numeric_limits<Frame>::max());
        EXPECT_GT(endless, SoundSummary::bytesFor(64, Frame(1) << 40));
        ZVDataFragmentManager::Reservation one;
        ZVDataFragmentManager::Reservation two;
        one.keep(endless);
        two.keep(endless);
        EXPECT_GT(held(), 0);
        EXPECT_TRUE(ZVDataFragmentManager::allocate(1 << 20)->memory().empty());
    }
    EXPECT_TRUE(eventually([&] { return held() == 0; }));
}

TEST(Sound, AdoptsFinishedFilesWithTheirSummary)
{
    std::mt19937 random(3);
    Samples samples = clicks(300'000, random);
    std::vector<std::unique_ptr<CTempFile>> files;
    SoundSummary summary(1);
    Frame position = 0;
    for (const Frame frames : {1001, 100'000, 198'999}) {
        files.push_back(std::make_unique<CTempFile>());
        files.back()->WriteBlock(samples.data() + position, 0, frames * 4);
        summary.writeSummaryAt(position, AudioBlock(samples.data() + position, 1, frames, frames));
        position += frames;
    }

    const SoundData data = SoundData::fromFiles({44100, 4, 1}, std::move(files), std::move(summary));
    EXPECT_TRUE(planesOf(data) == Planes{samples});
    expectSummaryOf({samples}, data);
    EXPECT_THAT(summaryOf(data, 0, 300'000, 1), ElementsAre(peakOf(samples, 0, 300'000)));
}

TEST(Sound, AdoptedFilesThatLostTheirEndFailToBeRead)
{
    std::vector<std::unique_ptr<CTempFile>> files;
    files.push_back(std::make_unique<CTempFile>());
    const Samples samples(1000, 0.5f);
    files.back()->WriteBlock(samples.data(), 0, 4000);
    const QString path = files.back()->path();
    const SoundData data = SoundData::fromFiles({44100, 4, 1}, std::move(files), SoundSummary(1));
    ASSERT_TRUE(QFile::resize(path, 2000));
    EXPECT_THROW(planesOf(data), ZVError);
}

TEST(Sound, CanBeReadWhileAWorkerAppendsAndAnnouncesOnTheMainThread)
{
    const Samples samples = noise(400'000);
    const SoundPtr sound = ZVSound::soundWithQuality({44100, 4, 1});
    QObject listener;
    bool complete = false;
    QObject::connect(sound.get(), &ZVSound::changed, &listener, [&] {
        EXPECT_TRUE(isMainThread());
        const SoundData data = sound->data();
        EXPECT_THAT(summaryOf(data, 0, data.length(), 1), ElementsAre(peakOf(samples, 0, data.length())));
        complete = data.length() == std::ssize(samples);
    });

    const std::jthread worker([&] {
        for (std::size_t position = 0; position < samples.size(); position += 5000)
            sound->writeData(std::as_bytes(std::span(samples).subspan(position, 5000)), Frame(position));
    });
    ASSERT_TRUE(eventually([&] { return complete; }));
    EXPECT_TRUE(planesOf(*sound) == Planes{samples});
}
