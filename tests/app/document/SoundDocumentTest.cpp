#include "SoundDocumentFixture.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Threads.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/SmallVolume.h"

#include <QtEndian>

#include <atomic>
#include <thread>

#include <sys/resource.h>

namespace {

/// The most memory that the process has held, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

TEST_F(SoundDocument, TheUndoDepthFollowsTheSettingInOpenDocuments)
{
    ZVSoundDocument& document = documentWith({Samples(10, 0.5f)});
    const ScopedSetting depth(setting::undoDepth, 2);
    for (const char* name : {"One", "Two", "Three"}) {
        Metadata changed = document.metadata();
        changed[meta::title] = name;
        document.setUndoMetadata(changed);
    }
    int steps = 0;
    while (document.undoManager().canUndo()) {
        document.undoManager().undo();
        ++steps;
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(document.metadata().value(meta::title), "One");
}

TEST_F(SoundDocument, ShiftingATrackKeepsTheEarliestAtTheStart)
{
    const TrackPtr first = trackOf({Samples(10)});
    const TrackPtr second = trackOf({Samples(10)});
    second->setOffset(100);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{first, second}));
    document.shiftTrack(second, -150);
    EXPECT_EQ(second->offset(), 0);
    EXPECT_EQ(first->offset(), 50);
    document.shiftTrack(second, 80);
    EXPECT_EQ(second->offset(), 30);
    EXPECT_EQ(first->offset(), 0);
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Shift Track"));
    document.undoManager().undo();
    document.undoManager().undo();
    EXPECT_EQ(first->offset(), 0);
    EXPECT_EQ(second->offset(), 100);
}

TEST_F(SoundDocument, ReplacingTracksPutsTheNewWhereTheFirstOldOneStood)
{
    const TrackPtr a = trackOf({Samples(10)});
    const TrackPtr b = trackOf({Samples(10)});
    const TrackPtr c = trackOf({Samples(10)});
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{a, b, c}));
    document.setCurrentTrack(b);
    const TrackPtr replacement = trackOf({Samples(5)});
    document.replaceTracks({b}, {replacement}, "Change Tracks");
    EXPECT_EQ(document.tracks(), (Tracks{a, replacement, c}));
    EXPECT_EQ(document.currentTrack(), c);
    // None of the old ones is there: the new ones go first.
    const TrackPtr stranger = trackOf({Samples(5)});
    const TrackPtr another = trackOf({Samples(5)});
    document.replaceTracks({stranger}, {another}, "Change Tracks");
    EXPECT_EQ(document.tracks().front(), another);
    document.undoManager().undo();
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), (Tracks{a, b, c}));
}

TEST_F(SoundDocument, ATaskThatEndsAfterItsDocumentClosedLeavesItAlone)
{
    for (const bool asSave : {false, true}) {
        ZVSoundDocument& document = documentWith({Samples(100)});
        std::atomic<bool> started = false;
        const TaskWork work = [&](ZVProcessing& task) {
            started = true;
            while (!task.cancelled())
                std::this_thread::yield();
        };
        if (asSave)
            document.runFileTask("Export", folder.filePath("out.floats"), work, true);
        else
            document.runTask("Reverse", work);
        ASSERT_TRUE(eventually([&] { return started.load(); })) << asSave;
        document.close();
        // As the event loop does, the document goes first and the task's end is served after.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        finishAsyncWork();
        QApplication::sendPostedEvents();
    }
}

TEST_F(SoundDocument, OpensInTheBackgroundAndSavesBack)
{
    const QString path = fileWith({0.5f, -0.25f, 0.125f});
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    EXPECT_EQ(planesOf(*document.currentTrack()), (Planes{{0.5f, -0.25f, 0.125f}}));
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.displayName(), "in.floats");

    document.currentTrack()->sound().setSelection({0, 1});
    ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Delete"));
    EXPECT_TRUE(document.isDocumentEdited());

    bool saved = false;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
    ASSERT_TRUE(eventually([&] { return saved; }));
    EXPECT_FALSE(document.isDocumentEdited());
    const CFile file(path);
    Samples written(2);
    ASSERT_EQ(file.GetEOF(), 8);
    file.ReadBlock(written.data(), 0, 8);
    EXPECT_EQ(written, (Samples{-0.25f, 0.125f}));
}

TEST_F(SoundDocument, AFileOfManyChannelsOpensAsOneTrackWithEachChannelInItsPlace)
{
    loadBuiltInFormats();
    constexpr float lowFrequencyShare = 0.70710677f;
    // All are made quieter together, so that neither side sums past full scale.
    constexpr float surroundGain = 1 / (3 + lowFrequencyShare);
    const struct {
        std::vector<float> frame;
        float left;
        float right;
    } cases[] = {
        // Without a speaker mask: left, right, then a centre that goes to both.
        {{0.25f, 0.5f, 0.125f}, (0.25f + 0.125f) / 2, (0.5f + 0.125f) / 2},
        // 5.1 with its mask: both pairs to their sides, the centre to both, the low frequencies halved in
        // power.
        {{0.125f, 0.25f, 0.375f, 0.5f, 0.0625f, 0.03125f},
         (0.125f + 0.375f + 0.5f * lowFrequencyShare + 0.0625f) * surroundGain,
         (0.25f + 0.375f + 0.5f * lowFrequencyShare + 0.03125f) * surroundGain},
    };
    for (const auto& [frame, left, right] : cases) {
        SCOPED_TRACE(testing::Message() << frame.size() << " channels");
        const QString raw = folder.filePath("in.f32");
        std::vector<float> frames;
        for (int count = 0; count < 100; ++count)
            frames.insert(frames.end(), frame.begin(), frame.end());
        CFile(raw, CFile::Mode::create).WriteData(frames.data(), frames.size() * sizeof(float));
        const QString path = folder.filePath(QString("in%1.wav").arg(frame.size()));
        // In 24 bits, where sox gives 5.1 its speaker mask and three channels none.
        outputOf("sox",
                 {"-t", "f32", "-r", "44100", "-c", QString::number(frame.size()), raw, "-b", "24", path});

        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        ASSERT_EQ(document.tracks().size(), 1u);
        const Planes planes = planesOf(*document.currentTrack());
        ASSERT_EQ(planes.size(), 2u) << frame.size() << " channels";
        ASSERT_EQ(planes[0].size(), 100u);
        EXPECT_NEAR(planes[0][99], left, 1e-6) << frame.size() << " channels";
        EXPECT_NEAR(planes[1][99], right, 1e-6) << frame.size() << " channels";
        document.close();
    }
}

TEST_F(SoundDocument, AFileInAReadOnlyFormatOpensUnsavedUnderItsName)
{
    const QString path = folder.filePath("speech.rofloats");
    const Samples samples{0.5f, -0.25f};
    CFile(path, CFile::Mode::create).WriteData(samples.data(), samples.size() * sizeof(float));
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    EXPECT_EQ(planesOf(*document.currentTrack()), (Planes{samples}));
    EXPECT_TRUE(document.filePath().isEmpty());
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(document.displayName(), "speech");
}

TEST_F(SoundDocument, RevertReadsTheFileAgainAndForgetsTheEdits)
{
    const QString path = fileWith({0.5f, -0.25f, 0.125f});
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    document.currentTrack()->sound().setSelection({0, 1});
    ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Delete"));

    document.currentTrack()->sound().setSelection({0, 1});
    // An edit given while the file is read would change the tracks that the read replaces.
    std::optional<bool> editableWhileReading;
    std::optional<bool> drawableWhileReading;
    QObject::connect(&document, &ZVDocument::editedChanged, &document, [&] {
        if (!document.isSavingNow())
            return;
        editableWhileReading = validateCommand(command::clear, document.mainWindow()).enabled;
        // Nor may the pencil, an envelope or a clip change them by hand.
        drawableWhileReading = document.mayEditByHand();
    });
    AlertAnswerer answerer({localized("Revert")});
    ASSERT_TRUE(performCommand(command::revertDocument, document.mainWindow()));
    ASSERT_TRUE(eventually([&] { return !document.isDocumentEdited(); }));
    ASSERT_EQ(document.tracks().size(), 1u);
    EXPECT_EQ(planesOf(*document.currentTrack()), (Planes{{0.5f, -0.25f, 0.125f}}));
    EXPECT_FALSE(document.isClosed());
    EXPECT_EQ(editableWhileReading, false);
    EXPECT_EQ(drawableWhileReading, false);
    EXPECT_TRUE(document.mayEditByHand());
    document.currentTrack()->sound().setSelection({0, 1});
    EXPECT_TRUE(validateCommand(command::clear, document.mainWindow()).enabled);
}

TEST_F(SoundDocument, UnreadableFileSaysWhyAndCloses)
{
    AlertAnswerer answerer;
    const QString path = folder.filePath("missing.floats");
    ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    ASSERT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
    EXPECT_EQ(answerer.alerts().front().message, localized("An error occured while reading the file."));
    EXPECT_TRUE(answerer.alerts().front().description.contains("No such file"))
        << answerer.alerts().front().description.toStdString();
}

TEST_F(SoundDocument, AFullDiskForTemporaryFilesIsNamedWhenAFileCannotBeRead)
{
    const SmallVolume volume(256);
    ASSERT_MOUNTED(volume.mounted());
    loadBuiltInFormats();
    const QString path = folder.filePath("long.wav");
    outputOf("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "5", "sine", "440"});
    const ScopedSetting onDisk(setting::maxRAMUsage, 0);
    const ScopedSetting there(setting::tempFilesVolumeUUID, volume.identifier());
    volume.fill();

    AlertAnswerer answerer;
    ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
    EXPECT_EQ(answerer.alerts().front().message, localized("The disk for temporary files is full."));
    const QString description = answerer.alerts().front().description;
    EXPECT_TRUE(description.contains(volume.path())) << description.toStdString();
    EXPECT_TRUE(description.contains("Preferences, Temp Files")) << description.toStdString();
    ASSERT_TRUE(eventually([&] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST_F(SoundDocument, AFileThatEndsEarlySaysHowMuchOfItWasRead)
{
    loadBuiltInFormats();
    const QString path = folder.filePath("cut.wav");
    const auto tracks = documentWith({Samples(44100, 0.25f)}).tracks();
    ZVSoundFormatManager::sharedInstance().formatForExtension("wav")->writeTracks(readable(tracks), path, {},
                                                                                  ZVProcessing::none());
    const QByteArray whole = contentsOf(path);
    writeFile(path, whole.left(whole.size() / 2));

    AlertAnswerer answerer;
    ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
    EXPECT_EQ(answerer.alerts().front().message, localized("The file ended early."));
    EXPECT_EQ(answerer.alerts().front().description, localized("file ended early", "0.50", "1.00"));
    const auto* opened =
        dynamic_cast<ZVSoundDocument*>(ZVDocumentController::sharedInstance().documentForFile(path));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isReady());
    EXPECT_EQ(answerer.alerts().front().window, opened->mainWindow());
}

TEST_F(SoundDocument, UntitledTracksAskBeforeClosingButAnEmptyNewDocumentDoesNot)
{
    EXPECT_TRUE(documentWith({Samples(10, 0.5f)}).isDocumentEdited());
    EXPECT_FALSE(ZVSoundDocument::show(std::make_unique<ZVSoundDocument>()).isDocumentEdited());
}

TEST_F(SoundDocument, AnEmptySoundThatHasAFileCountsItsChanges)
{
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>());
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Evening";
    document.setUndoMetadata(tagged);
    // Untitled and empty, it holds nothing to keep.
    EXPECT_FALSE(document.isDocumentEdited());
    // Saved once and emptied since, as by deleting all: its file no longer holds what it shows.
    document.setFilePath(folder.filePath("kept.wav"));
    EXPECT_TRUE(document.isDocumentEdited());
}

TEST_F(SoundDocument, ClosingDuringAnEditNeitherHangsNorLosesTheTrack)
{
    ZVSoundDocument& document = documentWith({Samples(2'000'000, 0.5f)});
    const TrackPtr track = document.currentTrack();
    track->sound().setSelection({10, 1'000'000});
    ASSERT_TRUE(performCommand(command::crop, document.mainWindow()));
    document.close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST_F(SoundDocument, ClosingDuringAnOpenOrQuittingDuringASaveNeitherHangsNorLosesTheSave)
{
    const Samples samples(3'000'000, 0.25f);
    // Closed while it reads: it goes, and says nothing.
    {
        AlertAnswerer answerer;
        ZVSoundDocument::openFile(fileWith(samples)).requestClose();
        ASSERT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
        EXPECT_TRUE(answerer.alerts().empty());
    }
    // Closed while it saves: the save ends first, whole, and then the document closes.
    ZVSoundDocument& document = ZVSoundDocument::openFile(fileWith(samples));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    document.currentTrack()->sound().setSelection({0, 1'000'000});
    ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Delete"));
    bool saved = false;
    bool quit = false;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
    // As quitting does.
    ZVDocumentController::sharedInstance().closeAllDocuments([&](bool succeeded) { quit = succeeded; });
    ASSERT_TRUE(eventually([&] { return quit; }));
    EXPECT_TRUE(ZVDocumentController::sharedInstance().documents().empty());
    EXPECT_TRUE(saved);
    EXPECT_EQ(CFile(folder.filePath("in.floats")).GetEOF(), 2'000'000 * 4);
}

TEST_F(SoundDocument, AHeaderThatClaimsManyChannelsCostsNoMoreThanItsData)
{
    loadBuiltInFormats();
    // Nearly a megabyte of 1024 channels, and a few bytes of them.
    const struct {
        QString name;
        int bits;
        qint64 dataBytes;
    } cases[] = {{"wide.wav", 8, 1'000'000}, {"short.wav", 16, 4000}};
    for (const auto& [name, bits, dataBytes] : cases) {
        SCOPED_TRACE(name.toStdString());
        constexpr int channels = 1024;
        const int blockAlign = channels * bits / 8;
        QByteArray format(16, '\0');
        qToLittleEndian<quint16>(1, format.data());
        qToLittleEndian<quint16>(channels, format.data() + 2);
        qToLittleEndian<quint32>(8000, format.data() + 4);
        qToLittleEndian<quint32>(8000 * blockAlign, format.data() + 8);
        qToLittleEndian<quint16>(quint16(blockAlign), format.data() + 12);
        qToLittleEndian<quint16>(quint16(bits), format.data() + 14);
        QByteArray bytes = "RIFF" + QByteArray(4, '\0') + "WAVEfmt " + QByteArray("\x10\0\0\0", 4) + format
                           + "data" + QByteArray(4, '\0') + QByteArray(dataBytes, '\x40');
        qToLittleEndian<quint32>(quint32(dataBytes), bytes.data() + 40);
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        const QString path = folder.filePath(name);
        writeFile(path, bytes);

        const qint64 before = peakMemory();
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        EXPECT_EQ(document.length(), dataBytes / blockAlign);
        EXPECT_LT(peakMemory() - before, 100 * 1024 * 1024) << name.toStdString();
        document.close();
    }
}

} // namespace
