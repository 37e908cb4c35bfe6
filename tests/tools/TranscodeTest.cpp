#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/CTempFile.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/Metadata.h"
#include "framework/core/Strings.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/ChildProcess.h"
#include "support/Files.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <csignal>
#include <thread>

namespace {

struct Outcome {
    int status;
    QString errors;
};

Outcome transcode(const QString& input, const QString& output)
{
    // Through our own runner, as the referees, which spares the thread sanitizer a fork.
    ChildProcess tool({.program = TRANSCODE, .arguments = {input, output}});
    const int status = tool.wait();
    return {status, tool.errorText()};
}

std::vector<const ZVSoundFormat*> faithfulFormats(const ReadableTracks& tracks, const Metadata& metadata)
{
    loadBuiltInFormats();
    std::vector<const ZVSoundFormat*> formats;
    for (const ZVSoundFormat* format : ZVSoundFormatManager::sharedInstance().allWritableFormats())
        if (format->reader() && format->hasFaithfulRepresentationForTracks(tracks, metadata))
            formats.push_back(format);
    return formats;
}

} // namespace

TEST(Transcode, FailsWithTheReasonAndStatusOne)
{
    const QTemporaryDir folder;
    writeFile(folder.filePath("notes.words"), "not a sound at all, only words");

    const struct {
        QString input;
        QString reason;
    } cases[] = {
        {folder.filePath("missing.wav"), ZVError::errorWithCode(ENOENT).message()},
        {folder.filePath("notes.words"),
         localized("The file '%@' is not in a sound format that Korvane Vell knows.",
                   QString("notes.words"))},
    };
    for (const auto& [input, reason] : cases) {
        const Outcome outcome = transcode(input, folder.filePath("out.wav"));
        EXPECT_EQ(outcome.status, 1) << qPrintable(input);
        EXPECT_EQ(outcome.errors.trimmed(), reason);
        EXPECT_FALSE(QFile::exists(folder.filePath("out.wav")));
    }
}

TEST(Transcode, KeepsSamplesMarkersAndTagsBetweenEveryPairOfFormats)
{
    const TrackPtr original = trackOf({noise(20'000, 1), noise(20'000, 2)}, 44100, 2);
    Metadata metadata{{meta::title, "Transcoded"}};
    setMarkers(metadata, {ZVMarker{.position = 1234, .name = "A"}});

    const QTemporaryDir folder;
    // Formats whose default codec is lossy lose nothing else, but their samples differ by nature.
    auto formats = faithfulFormats(readable({original}), metadata);
    std::erase_if(formats, [&](const ZVSoundFormat* format) {
        const QString path = folder.filePath("alone." + format->defaultExtension());
        format->writeTracks(readable({original}), path, metadata, ZVProcessing::none());
        const auto tracks = format->reader()->readSoundFromFile(path, ZVProcessing::none()).tracks;
        return tracks.size() != 1 || planesOf(*tracks[0]) != planesOf(*original);
    });
    // WAVE and AIFF at least keep all of it.
    ASSERT_GE(formats.size(), 2u);

    for (const ZVSoundFormat* from : formats) {
        const QString input = folder.filePath("in." + from->defaultExtension());
        from->writeTracks(readable({original}), input, metadata, ZVProcessing::none());
        for (const ZVSoundFormat* to : formats) {
            const QString output = folder.filePath("out." + to->defaultExtension());
            const Outcome outcome = transcode(input, output);
            ASSERT_EQ(outcome.status, 0) << qPrintable(outcome.errors);

            const auto result = ZVSoundFormatManager::sharedInstance().readFile(output, ZVProcessing::none());
            EXPECT_EQ(result.format, to);
            ASSERT_EQ(result.contents.tracks.size(), 1u);
            EXPECT_EQ(planesOf(*result.contents.tracks[0]), planesOf(*original))
                << qPrintable(from->formatName()) << " to " << qPrintable(to->formatName());
            EXPECT_EQ(result.contents.metadata.value(meta::title), "Transcoded");
            const Markers markers = markersIn(result.contents.metadata);
            ASSERT_EQ(markers.size(), 1u);
            EXPECT_EQ(markers[0].position, 1234);
            EXPECT_EQ(markers[0].name, "A");
        }
    }
}

namespace {

/// The bytes in the private folders that saves make beside their targets, or -1 without one.
qint64 bytesOfSavesIn(const QString& folder)
{
    qint64 bytes = -1;
    for (const QFileInfo& save : QDir(folder).entryInfoList(
             {".KorvaneVell-save-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        bytes = std::max<qint64>(bytes, 0);
        for (const QFileInfo& file : QDir(save.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
            bytes += file.size();
    }
    return bytes;
}

} // namespace

TEST(Transcode, KilledSavesLeaveNothingForTheNextStartAndTheirTargetsWhole)
{
    const QTemporaryDir folder;
    const QString input = folder.filePath("in.wav");
    outputOf("sox", {"-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", input, "synth", "60",
                     "sine", "300-900"});
    const QString target = folder.filePath("target.aiff");
    const QString reference = folder.filePath("reference.aiff");
    ASSERT_EQ(transcode(input, reference).status, 0);
    const QByteArray whole = contentsOf(reference);
    ASSERT_EQ(transcode(input, reference).status, 0);
    ASSERT_EQ(contentsOf(reference), whole);
    writeFile(target, "the old file");

    // Killed with the folder just made, with the first bytes written, half way and with all of them.
    for (const qint64 written : {qint64(0), qint64(1), whole.size() / 2, whole.size()}) {
        ChildProcess tool({.program = TRANSCODE, .arguments = {input, target}});
        while (tool.isRunning() && bytesOfSavesIn(folder.path()) < written)
            std::this_thread::yield();
        tool.terminate();
        const int status = tool.wait();
        EXPECT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
        const QByteArray now = contentsOf(target);
        EXPECT_TRUE(now == "the old file" || now == whole) << written << ": " << now.size() << " bytes";
    }
    // The next start's cleaning takes what the last one left, and spares another copy's save under way.
    const QTemporaryDir elsewhere;
    const FileReplacement underWay(elsewhere.filePath("other.aiff"));
    writeFile(underWay.path(), "being written");
    EXPECT_FALSE(CTempFile::CleanTempFiles());
    EXPECT_EQ(bytesOfSavesIn(folder.path()), -1);
    EXPECT_EQ(contentsOf(underWay.path()), "being written");
    EXPECT_THAT(QDir(tempFilesFolder()).entryList({"Save-*"}, QDir::Files), testing::SizeIs(1));
}
