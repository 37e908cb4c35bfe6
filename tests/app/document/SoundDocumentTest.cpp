#include "app/audiounits/Shaper.h"
#include "app/document/Clipboard.h"
#include "app/document/CueSheet.h"
#include "app/document/Dragging.h"
#include "app/document/Exporting.h"
#include "app/document/FileDrops.h"
#include "app/document/Joining.h"
#include "app/document/Quality.h"
#include "app/document/RawExport.h"
#include "app/document/Splitting.h"
#include "app/document/TrackStructure.h"
#include "app/document/ZVSoundDocument.h"
#include "app/document/ZVSoundSaveController.h"

#include "app/document/ZVDocumentController.h"
#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/CFile.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/tasks/TaskDisplay.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVConcreteTaskController.h"
#include "framework/ui/ZVGenericModalController.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <thread>

#include <sys/resource.h>

namespace {

/// Mono floats as they lie in memory, under the extension "floats"; or, read only, "rofloats".
class FloatsFormat final : public ZVSoundFormat {
    class Reader final : public ZVSoundFormatReader {
    public:
        using ZVSoundFormatReader::ZVSoundFormatReader;
        SoundFile readSoundFromFile(const QString& path, ZVProcessing&) override
        {
            const CFile file(path);
            Samples samples(std::size_t(file.GetEOF()) / sizeof(float));
            file.ReadBlock(samples.data(), 0, file.GetEOF());
            return {{trackOf({samples})}, {}};
        }
    };
    class Writer final : public ZVSoundFormatWriter {
    public:
        using ZVSoundFormatWriter::ZVSoundFormatWriter;

    private:
        void startWriteFile(const QString& path, const Metadata&) override
        {
            file_.emplace(path, CFile::Mode::create);
        }
        DKStreamDescription blockFormat(const DKStreamDescription& sound) override
        {
            return {sound.sampleRate, 1};
        }
        void startWriteData(Frame, const DKStreamDescription&) override {}
        void writeBlock(std::span<const std::byte> frames) override
        {
            file_->WriteData(frames.data(), frames.size());
        }
        void endWriteData() override { file_->CloseFile(); }
        std::optional<CFile> file_;
    };

public:
    explicit FloatsFormat(bool writable = true)
        : writable_(writable)
    {
    }
    QString formatName() const override { return writable_ ? "floats" : "rofloats"; }
    QStringList validExtensions() const override { return {formatName()}; }
    Properties properties() const override
    {
        return {.canWrite = writable_, .canEditMetadata = true, .maximalChannels = 1};
    }

    /// How often a save took the short way, which copies the samples as they lie.
    static inline int metadataCopies = 0;

protected:
    bool copyWithMetadata(const Metadata&, const QString& file, const QString& copy,
                          ZVProcessing&) const override
    {
        ++metadataCopies;
        return QFile::copy(file, copy);
    }

public:
    std::unique_ptr<ZVSoundFormatReader> reader() const override { return std::make_unique<Reader>(*this); }
    std::unique_ptr<ZVSoundFormatWriter> writer() const override { return std::make_unique<Writer>(*this); }

private:
    bool writable_;
};

const ZVSoundFormat& floatsFormat()
{
    static const bool registered = [] {
        ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<FloatsFormat>());
        ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<FloatsFormat>(false));
        return true;
    }();
    (void)registered;
    return *ZVSoundFormatManager::sharedInstance().formatForName("floats");
}

class SoundDocument : public testing::Test {
protected:
    SoundDocument()
    {
        floatsFormat();
        ZVSoundDocument::setWindowMaker([](ZVSoundDocument&) { return std::make_unique<QMainWindow>(); });
    }
    ~SoundDocument() override
    {
        for (ZVDocument* document : std::vector(ZVDocumentController::sharedInstance().documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    ZVSoundDocument& documentWith(const Planes& planes)
    {
        return ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf(planes)}));
    }

    QString fileWith(const Samples& samples) const
    {
        const QString path = folder.filePath("in.floats");
        CFile(path, CFile::Mode::create).WriteData(samples.data(), samples.size() * sizeof(float));
        return path;
    }

    /// A WAVE file of 100 frames of 0.25.
    QString waveWith(const QString& name)
    {
        loadBuiltInFormats();
        const QString path = folder.filePath(name);
        const auto opened = documentWith({Samples(100, 0.25f)}).tracks();
        ZVSoundFormatManager::sharedInstance().formatForExtension("wav")->writeTracks(
            readable(opened), path, {}, ZVProcessing::none());
        return path;
    }

    /// Once the task has also let go of the access.
    static bool finished(ZVSoundDocument& document, const QString& undoName)
    {
        return eventually([&] {
            return document.undoManager().canUndo() && document.undoManager().undoActionName() == undoName;
        });
    }

    QTemporaryDir folder;
};

TEST_F(SoundDocument, PasteOverDucksTheTrackUnderThePastedSound)
{
    // One second of clipboard at any rate lies over one second of the track, ducked all along.
    for (const float rate : {44100.0f, 22050.0f}) {
        ZVSoundDocument& document = documentWith({Samples(100000, 0.5f)});
        const TrackPtr track = document.currentTrack();
        track->sound().setSelection(ZVSoundSelection::caret(0));
        const ClipboardContent content{.sound = dataOf({Samples(std::size_t(rate), 0.25f)}, rate)};

        document.pasteOver(track, content, {.duck = true, .duckingAmountDB = -10, .duckingDurationMs = 100});

        ASSERT_TRUE(finished(document, "Paste Over")) << rate;
        const Planes after = planesOf(*track);
        EXPECT_EQ(after[0].size(), 100000u) << rate;
        for (const std::size_t frame : {22050u, 33075u, 39000u})
            EXPECT_NEAR(after[0][frame], 0.408114, 1e-4) << rate << " Hz, frame " << frame;
        EXPECT_FLOAT_EQ(after[0][0], 0.5f) << rate;
        EXPECT_FLOAT_EQ(after[0][60000], 0.5f) << rate;
        document.close();
    }
}

TEST_F(SoundDocument, SelectAllTakesInTheWholeTrackFromAPartOfIt)
{
    ZVSoundDocument& document = documentWith({Samples(1000, 0.5f)});
    ZVSound& sound = document.currentTrack()->sound();
    for (const ZVSoundSelection& before : {ZVSoundSelection(100, 400), ZVSoundSelection::caret(300)}) {
        sound.setSelection(before);
        ASSERT_TRUE(performCommand(command::selectAll, document.mainWindow()));
        EXPECT_EQ(sound.selection().start(), 0) << before.start() << "-" << before.end();
        EXPECT_EQ(sound.selection().end(), 1000) << before.start() << "-" << before.end();
    }
}

TEST_F(SoundDocument, PasteOversFadeDurationCanBeSetOnlyWhenItDucks)
{
    ZVSoundDocument& document = documentWith({Samples(1000, 0.5f)});
    ZVPasteboard::sharedInstance().setContent({.sound = dataOf({Samples(100, 0.25f)})});
    ASSERT_TRUE(performCommand(command::pasteOver, document.mainWindow()));
    QWidget* dialog = nullptr;
    ASSERT_TRUE(eventually([&] {
        for (QWidget* each : QApplication::topLevelWidgets())
            if (each->isVisible() && each->findChild<QCheckBox*>("duck"))
                dialog = each;
        return dialog != nullptr;
    }));
    auto* duck = dialog->findChild<QCheckBox*>("duck");
    for (const bool ducking : {false, true}) {
        if (duck->isChecked() != ducking)
            duck->click();
        for (const char* key : {"duckingAmount", "duckingDuration"}) {
            auto* field = dialog->findChild<QWidget*>(key);
            ASSERT_NE(field, nullptr) << key;
            EXPECT_EQ(field->isEnabled(), ducking) << key;
        }
    }
    dialog->close();
}

TEST_F(SoundDocument, EachEditIsOneTaskAndOneUndoStep)
{
    const Samples ramp = [] {
        Samples samples(1000);
        for (std::size_t index = 0; index < samples.size(); ++index)
            samples[index] = float(index) / 1000;
        return samples;
    }();
    const struct {
        const Command* command;
        const char* undoName;
        Frame length;
    } cases[] = {
        {&command::clear, "Delete", 800},
        {&command::crop, "Crop", 200},
        {&command::silence, "Generate Silence", 1000},
        {&command::cut, "Delete", 800},
    };
    for (const auto& [command, undoName, length] : cases) {
        ZVSoundDocument& document = documentWith({ramp});
        const TrackPtr track = document.currentTrack();
        track->sound().setSelection({100, 300});
        ASSERT_TRUE(performCommand(*command, document.mainWindow())) << command->id;
        // The command keeps to the selection as it was when it was given.
        track->sound().setSelection({0, 1000});
        ASSERT_TRUE(finished(document, undoName)) << command->id;
        EXPECT_EQ(track->sound().length(), length) << command->id;

        document.undoManager().undo();
        EXPECT_EQ(planesOf(*track), Planes{ramp}) << command->id;
        EXPECT_FALSE(document.undoManager().canUndo()) << command->id;
        document.close();
    }
}

TEST_F(SoundDocument, CutThenPasteRestoresTheSamples)
{
    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    ZVSoundDocument& document = documentWith({Samples{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}});
    const TrackPtr track = document.currentTrack();
    track->sound().setSelection({1, 3});
    ASSERT_TRUE(performCommand(command::cut, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Delete"));
    ASSERT_TRUE(ZVPasteboard::sharedInstance().hasSound());
    track->sound().setSelection(ZVSoundSelection::caret(1));
    ASSERT_TRUE(performCommand(command::paste, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Paste"));
    EXPECT_EQ(planesOf(*track), (Planes{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}}));
}

TEST_F(SoundDocument, APasteIntoANewEmptyTrackPlacesTheClipboardAtItsStartInOneStep)
{
    for (const bool smart : {false, true}) {
        // New Track and New Mono Track.
        for (const int channels : {0, 1}) {
            const ScopedSetting edges(ZVSmartEdits::enabledKey, smart);
            Samples ramp(20000);
            for (std::size_t n = 0; n < ramp.size(); ++n)
                ramp[n] = float(n) / 40000;
            ZVSoundDocument& document = documentWith({ramp, ramp});
            document.currentTrack()->sound().setSelection({5000, 15000});
            ASSERT_TRUE(performCommand(command::copy, document.mainWindow()));
            ASSERT_TRUE(eventually([] { return ZVPasteboard::sharedInstance().hasSound(); }));
            addEmptyTrack(document, channels);
            const TrackPtr added = document.currentTrack();
            ASSERT_EQ(added->sound().length(), 0);

            ASSERT_TRUE(performCommand(command::paste, document.mainWindow()));
            ASSERT_TRUE(finished(document, "Paste"));
            const Samples copied(ramp.begin() + 5000, ramp.begin() + 15000);
            EXPECT_EQ(planesOf(*added), (Planes{copied, copied})) << smart << channels;
            EXPECT_EQ(added->offset(), 0);
            document.undoManager().undo();
            EXPECT_TRUE(eventually([&] { return added->sound().length() == 0; })) << smart << channels;
            document.close();
        }
    }
}

TEST_F(SoundDocument, CutToNewOpensTheCutWithItsMarkersAndPasteToNewTrackPlacesItAtTheCaret)
{
    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    ZVSoundDocument& source = documentWith({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
    source.markers().addMarker({.position = 3, .name = "In"});
    source.markers().addMarker({.position = 5, .name = "Out"});
    const TrackPtr track = source.currentTrack();
    track->sound().setSelection({2, 4});
    ASSERT_TRUE(performCommand(command::copy, source.mainWindow()));
    ASSERT_TRUE(eventually([] { return ZVPasteboard::sharedInstance().hasSound(); }));

    ASSERT_TRUE(performCommand(command::cutToNew, source.mainWindow()));
    ASSERT_TRUE(finished(source, "Delete"));
    EXPECT_EQ(planesOf(*track), (Planes{{0.1f, 0.2f, 0.5f, 0.6f}}));
    ASSERT_EQ(ZVDocumentController::sharedInstance().documents().size(), 2u);
    auto* made = static_cast<ZVSoundDocument*>(ZVDocumentController::sharedInstance().documents().back());
    EXPECT_EQ(planesOf(*made->currentTrack()), (Planes{{0.3f, 0.4f}}));
    EXPECT_EQ(made->markers().markers(), (Markers{{.position = 1, .name = "In"}}));
    EXPECT_FALSE(made->undoManager().canUndo());
    // Never saved, so closing it asks.
    EXPECT_TRUE(made->isDocumentEdited());
    // The clipboard still holds what was copied before.
    EXPECT_EQ(planesOf(ZVPasteboard::sharedInstance().content()->withoutMargins()), (Planes{{0.3f, 0.4f}}));

    source.undoManager().undo();
    track->sound().setSelection(ZVSoundSelection::caret(4));
    ASSERT_TRUE(performCommand(command::pasteToNewTrack, source.mainWindow()));
    ASSERT_TRUE(finished(source, "Paste to New Track"));
    ASSERT_EQ(source.tracks().size(), 2u);
    EXPECT_EQ(source.tracks().back()->offset(), 4);
    EXPECT_EQ(planesOf(*source.tracks().back()), (Planes{{0.3f, 0.4f}}));
    source.undoManager().undo();
    EXPECT_EQ(source.tracks().size(), 1u);
}

TEST_F(SoundDocument, SplittingAClipCutsAtBothEdgesAndLeavesTheSamples)
{
    ZVSoundDocument& document = documentWith({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
    const TrackPtr track = document.currentTrack();
    track->sound().setSelection({2, 4});
    ASSERT_TRUE(performCommand(command::insertGap, document.mainWindow()));
    EXPECT_EQ(track->gaps(), (Gaps{{.pos = 2}, {.pos = 4}}));
    EXPECT_EQ(planesOf(*track), (Planes{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}}));
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Split Clip"));

    ASSERT_TRUE(performCommand(command::joinClipAfter, document.mainWindow()));
    EXPECT_EQ(track->gaps(), (Gaps{{.pos = 2}}));
    ASSERT_TRUE(performCommand(command::joinAllClips, document.mainWindow()));
    EXPECT_TRUE(track->gaps().isEmpty());
    document.undoManager().undo();
    document.undoManager().undo();
    document.undoManager().undo();
    EXPECT_TRUE(track->gaps().isEmpty());
}

TEST_F(SoundDocument, ASegmentIsWrittenAsAFileOfItsOwn)
{
    ZVSoundDocument& document = documentWith({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
    const QString path = folder.filePath("piece.floats");
    document.saveSegment(2, 5, path, {}, floatsFormat(), ZVProcessing::none());
    const CFile file(path);
    Samples written(3);
    ASSERT_EQ(file.GetEOF(), 12);
    file.ReadBlock(written.data(), 0, 12);
    EXPECT_EQ(written, (Samples{0.3f, 0.4f, 0.5f}));
}

TEST_F(SoundDocument, SplittingAtMarkersWritesEachPieceIntoANewFolderAndReplacesOnlyWhenAsked)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    ZVSoundDocument& document = documentWith({Samples(100000, 0.25f)});
    document.markers().addMarkers({{10000, "Verse"}, {40000, "Verse"}, {70000, "a/b:c"}});
    const QString songs = folder.filePath("songs");
    CFile(songs, CFile::Mode::create).WriteData("keep", 4);

    {
        AlertAnswerer answerer({localized("No")});
        splitToFolder(document, songs, wave, {});
        EXPECT_EQ(answerer.messages(), QStringList({localized("Replace '%@'?", QString("songs"))}));
    }
    EXPECT_TRUE(QFileInfo(songs).isFile());

    AlertAnswerer answerer({localized("Yes")});
    splitToFolder(document, songs, wave, {});
    const QStringList names = {"Verse.wav", "Verse-1.wav", "a-b-c.wav"};
    for (const QString& name : names)
        EXPECT_TRUE(eventually([&] { return framesBySox(QDir(songs).filePath(name)) == 30000; }))
            << name.toStdString();
    EXPECT_EQ(QDir(songs).entryList(QDir::Files).size(), 3);
}

TEST_F(SoundDocument, SavingTheSelectionCutsEveryTrackWhereTheCurrentOneLies)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const TrackPtr late = trackOf({Samples(1000, 0.5f)});
    late->setOffset(2000);
    ZVSoundDocument& document = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(3000, 0.25f)}), late}));
    document.markers().addMarkers({{1000, "Before"}, {2100, "Inside"}});
    document.setCurrentTrack(late);
    late->sound().setSelection({0, 500});
    EXPECT_EQ(selectionInDocument(document), ZVSoundSelection(2000, 2500));

    const QString path = folder.filePath("selection.wav");
    saveRange(document, selectionInDocument(document), path, wave, {});
    ASSERT_TRUE(eventually([&] { return framesBySox(path) == 500; }));
    // Both tracks play there, mixed.
    // A channel for each track, both from where the late one starts.
    const Planes written = planesFromFFmpeg(path);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], Samples(500, 0.25f));
    EXPECT_EQ(written[1], Samples(500, 0.5f));
    EXPECT_EQ(markersIn(wave.reader()->readSoundFromFile(path, ZVProcessing::none()).metadata),
              Markers({{100, "Inside"}}));
}

TEST_F(SoundDocument, AnExportedTrackIsThatTrackAloneWithTheMarkersAndTheDocumentStaysAsItWas)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const TrackPtr stereo = trackOf({Samples(700, 0.5f), Samples(700, -0.5f)});
    ZVSoundDocument& document = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(3000, 0.25f)}), stereo}));
    document.markers().addMarkers({{300, "Here"}});
    const auto before = document.undoManager().checkpoint().state;
    const QString path = folder.filePath("track.wav");
    exportTrack(document, stereo, path, wave, document.metadata());
    ASSERT_TRUE(eventually([&] { return framesBySox(path) == 700; }));
    EXPECT_EQ(planesFromFFmpeg(path), (Planes{Samples(700, 0.5f), Samples(700, -0.5f)}));
    EXPECT_EQ(markersIn(wave.reader()->readSoundFromFile(path, ZVProcessing::none()).metadata),
              Markers({{300, "Here"}}));
    EXPECT_TRUE(document.filePath().isEmpty());
    EXPECT_EQ(document.undoManager().checkpoint().state, before);
}

TEST_F(SoundDocument, RawDataIsTheSamplesInTheChosenByteOrderAndReplacesTheFileOnlyWhenWhole)
{
    const struct {
        int bytes;
        int channels;
        bool little;
        QByteArray frame;
    } cases[] = {
        {2, 1, true, QByteArray::fromHex("0040")},          {2, 1, false, QByteArray::fromHex("4000")},
        {3, 2, false, QByteArray::fromHex("400000400000")}, {4, 1, true, QByteArray::fromHex("0000003f")},
        {4, 1, false, QByteArray::fromHex("3f000000")},
    };
    const QString path = folder.filePath("out.raw");
    for (const auto& [bytes, channels, little, frame] : cases) {
        const Planes planes(std::size_t(channels), Samples(3, 0.5f));
        exportRawDataTo(dataOf(planes, 44100, bytes), path, little, ZVProcessing::none());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), frame.repeated(3)) << bytes << " bytes, little " << little;
    }
    // sox reads it back as it was meant.
    exportRawDataTo(dataOf({Samples(1000, 0.5f), Samples(1000, -0.25f)}, 44100, 3), path, false,
                    ZVProcessing::none());
    const QByteArray decoded =
        outputOf("sox", {"-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "24", "-c", "2", "-B",
                         path, "-t", "f32", "-e", "floating-point", "-L", "-"});
    ASSERT_EQ(decoded.size(), 2000 * 4);
    const auto* floats = reinterpret_cast<const float*>(decoded.constData());
    EXPECT_FLOAT_EQ(floats[0], 0.5f);
    EXPECT_FLOAT_EQ(floats[1999], -0.25f);

    exportRawDataTo(SoundData({44100, 2, 1}), path, true, ZVProcessing::none());
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // A cancelled export leaves the file there as it was; a folder that is not there is an error.
    CFile(path, CFile::Mode::create).WriteData("keep", 4);
    struct Cancelling final : ZVProcessing {
        bool cancelled() const override { return true; }
    } cancelling;
    EXPECT_THROW(exportRawDataTo(dataOf({Samples(100000, 0.5f)}, 44100, 2), path, true, cancelling),
                 Cancelled);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
    EXPECT_THROW(
        exportRawDataTo(dataOf({Samples(10)}), folder.filePath("none/out.raw"), true, ZVProcessing::none()),
        ZVError);
}

TEST_F(SoundDocument, TheMusicLibraryTakesASingleTrackUnderAFreeName)
{
    loadBuiltInFormats();
    {
        AlertAnswerer answerer;
        ZVSoundDocument& two = ZVSoundDocument::show(
            std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(10)}), trackOf({Samples(10)})}));
        exportWithExtension(two, "m4a");
        EXPECT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
        EXPECT_EQ(answerer.alerts().at(0).description, localized("You can only add single-track documents"));
        two.close();
    }
    const QString music = folder.filePath("Music");
    ASSERT_TRUE(QDir().mkpath(music));
    const QString config = folder.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config));
    const QByteArray folders = "XDG_MUSIC_DIR=\"" + music.toUtf8() + "\"\n";
    CFile(config + "/user-dirs.dirs", CFile::Mode::create)
        .WriteData(folders.constData(), std::size_t(folders.size()));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    CFile(music + "/Song.m4a", CFile::Mode::create).WriteData("mine", 4);

    ZVSoundDocument& document = documentWith({Samples(44100, 0.25f)});
    Metadata tags = document.metadata();
    tags[meta::title] = "Song";
    document.setMetadata(tags);
    AlertAnswerer answerer({localized("OK")});
    // The format's settings open inside the alert's answer: confirmed as they come.
    QTimer confirming;
    QObject::connect(&confirming, &QTimer::timeout, [] {
        if (auto* settings = qobject_cast<ZVGenericModalController*>(QApplication::activeModalWidget()))
            static_cast<QDialog*>(settings)->accept();
    });
    confirming.start(20);
    exportWithExtension(document, "m4a");
    const QString added = music + "/Song-1.m4a";
    EXPECT_TRUE(
        eventually([&] { return QFileInfo(added).size() > 0 && probeStream(added, "codec_name") == "aac"; }));
    EXPECT_EQ(probeTag(added, "title"), "Song");
    // The format's settings went into the file, not into the document.
    EXPECT_EQ(document.metadata(), tags);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(SoundDocument, DroppedFilesBecomeTracksOrGoIntoOneAndTheUnreadableAreNamed)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    QStringList paths;
    for (const QString name : {"c.wav", "a.wav", "b.wav"}) {
        paths << folder.filePath(name);
        wave.writeTracks({trackOf({Samples(100, name == QString("a.wav") ? 0.25f : 0.5f)},
                                  name == QString("a.wav") ? 22050 : 44100)},
                         paths.back(), {}, ZVProcessing::none());
    }
    const QString broken = folder.filePath("broken.wav");
    CFile(broken, CFile::Mode::create).WriteData("RIFFnonsense", 12);
    paths << broken;

    AlertAnswerer answerer({localized("OK")});
    ZVSoundDocument& empty = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>());
    dropFilesAsTracks(empty, paths, 0);
    ASSERT_TRUE(eventually([&] { return empty.tracks().size() == 3 && !answerer.alerts().empty(); }));
    EXPECT_EQ(answerer.alerts().at(0).message, localized("Some files could not be imported:"));
    EXPECT_THAT(answerer.alerts().at(0).description.toStdString(), testing::StartsWith("broken.wav: "));
    QStringList names;
    for (const TrackPtr& track : empty.tracks()) {
        names << track->metadata().value(trackKey::name).toString();
        EXPECT_EQ(track->sound().quality().rate, 22050);
    }
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));
    EXPECT_EQ(empty.tracks()[1]->metadata().value(trackKey::type).toInt(), 1);
    EXPECT_EQ(empty.tracks()[2]->metadata().value(trackKey::type).toInt(), 0);

    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    ZVSoundDocument& document = documentWith({Samples(1000, 0.0f)});
    const TrackPtr track = document.tracks().front();
    insertFiles(document, {paths[0], paths[1]}, track, 500);
    ASSERT_TRUE(finished(document, localized("Import Files")));
    const Samples samples = planesOf(*track).at(0);
    ASSERT_EQ(samples.size(), 1000 + 200 + 100);
    // a.wav, of half the rate, first and twice as long; then c.wav; then the track goes on.
    EXPECT_NEAR(samples[500 + 100], 0.25f, 1e-3f);
    EXPECT_NEAR(samples[500 + 250], 0.5f, 1e-3f);
    EXPECT_EQ(samples[900], 0.0f);
    document.undoManager().undo();
    EXPECT_EQ(track->sound().length(), 1000);
}

TEST_F(SoundDocument, ATrackDroppedIntoAnotherGoesInRenderedWithLevelEnvelopesAndSmartEdges)
{
    ZVSoundDocument& from = documentWith({Samples(400, 1.0f)});
    const TrackPtr dragged = from.tracks().front();
    dragged->setEnvelopeWithoutUndo(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}}));
    const auto dropInto = [&](Frame smartEdge) {
        const ScopedSetting edges(ZVSmartEdits::enabledKey, smartEdge > 0);
        const ScopedSetting duration(ZVSmartEdits::durationKey, double(smartEdge) * 2000 / 44100);
        ZVSoundDocument& document = documentWith({Samples(1000, 0.0f)});
        const TrackPtr track = document.tracks().front();
        track->setEnvelopeWithoutUndo(ZVVolumeList(EnvelopeType::Volume, {{0, 0.25f}}));
        importTrack(document, dragged, track, 500);
        EXPECT_TRUE(finished(document, localized("Copy Track")));
        return track;
    };

    const TrackPtr hard = dropInto(0);
    const Samples samples = planesOf(*hard).at(0);
    ASSERT_EQ(samples.size(), 1400);
    // Its own volume is in the samples, so the target's envelope leaves them as they are.
    EXPECT_NEAR(samples[500], 0.5f, 1e-4f);
    EXPECT_NEAR(samples[899], 0.5f, 1e-4f);
    EXPECT_EQ(samples[900], 0.0f);
    EXPECT_EQ(hard->volumes().volumeAt(700), 1.0f);
    EXPECT_EQ(hard->volumes().volumeAt(100), 0.25f);
    EXPECT_EQ(hard->volumes().volumeAt(1300), 0.25f);

    // Its ends overlap the sound around it by the smart-edit length.
    const TrackPtr smart = dropInto(44);
    EXPECT_EQ(smart->sound().length(), 1400 - 2 * 44);
    EXPECT_NEAR(planesOf(*smart).at(0)[700], 0.5f, 1e-4f);
    EXPECT_EQ(dragged->sound().length(), 400);
}

TEST_F(SoundDocument, JoiningPutsFilesEndToEndWithTheirMarkersAndNamesTheFailures)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const QString first = folder.filePath("first.wav"), second = folder.filePath("second.wav");
    wave.writeTracks({trackOf({Samples(48000, 0.25f)}, 48000)}, first, {}, ZVProcessing::none());
    Metadata tagged;
    setMarkers(tagged, {{22050, "Inside"}});
    wave.writeTracks({trackOf({Samples(44100, 0.5f)}, 44100)}, second, tagged, ZVProcessing::none());
    const QString broken = folder.filePath("broken.wav");
    CFile(broken, CFile::Mode::create).WriteData("RIFFnonsense", 12);

    const JoinResult joined = joinFiles({first, broken, second}, joinQuality(), ZVProcessing::none());
    EXPECT_EQ(joined.sound.quality(), (ZVSoundQuality{48000, 2, 2}));
    EXPECT_NEAR(double(joined.sound.length()), 96000, 2);
    EXPECT_EQ(joined.markers, Markers({{0, "first"}, {72000, "Inside"}, {48000, "second"}}));
    ASSERT_EQ(joined.failures.size(), 1);
    EXPECT_TRUE(joined.failures[0].startsWith("broken.wav: "));
}

TEST_F(SoundDocument, JoiningGivesEachFileAReadAndAnAppendStepOfTheBar)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const QStringList names = {"a.wav", "broken.wav", "c.wav", "d.wav"};
    QStringList paths;
    for (const QString& name : names) {
        paths.append(folder.filePath(name));
        if (name == "broken.wav")
            CFile(paths.back(), CFile::Mode::create).WriteData("RIFFnonsense", 12);
        else
            wave.writeTracks({trackOf({Samples(300000, 0.25f)})}, paths.back(), {}, ZVProcessing::none());
    }
    /// Each fraction shown, with the file being read when it was.
    struct Bar final : ZVProcessing {
        explicit Bar(QStringList files)
            : names(std::move(files))
        {
        }
        void setTaskName(const QString& name) override
        {
            file = std::ranges::find_if(names, [&](const QString& one) { return name.contains(one); })
                   - names.begin();
        }
        bool progressTask(float fraction) override
        {
            shown.emplace_back(file, fraction);
            return false;
        }
        QStringList names;
        qsizetype file = -1;
        std::vector<std::pair<qsizetype, float>> shown;
    } bar(names);
    joinFiles(paths, joinQuality(), bar);

    ASSERT_FALSE(bar.shown.empty());
    EXPECT_FLOAT_EQ(bar.shown.back().second, 1);
    float last = 0;
    for (const auto& [file, fraction] : bar.shown) {
        EXPECT_GE(fraction, last - 1e-6f);
        EXPECT_GE(fraction, float(file) / 4 - 1e-6f) << file;
        EXPECT_LE(fraction, float(file + 1) / 4 + 1e-6f) << file;
        last = fraction;
    }
    // Both steps of each file that could be read show.
    for (const qsizetype file : {0, 2, 3})
        EXPECT_TRUE(std::ranges::any_of(bar.shown, [&](const auto& point) {
            return point.first == file && point.second > float(file) / 4 + 0.2f;
        })) << file;
}

TEST_F(SoundDocument, MarkersGoThroughACueSheetAndBackInOneStep)
{
    ZVSoundDocument& document = documentWith({Samples(100000)});
    document.markers().addMarkers({{600, "One", 1}, {70000, "Two", 4}});
    const QString sheet = folder.filePath("marks.cue");
    exportMarkersTo(document, sheet);
    document.markers().removeMarkersFrom(0, 100000);
    importMarkersFrom(document, sheet);
    EXPECT_EQ(document.markers().markers(), Markers({{600, "One", 1}, {70000, "Two", 4}}));
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Add Markers"));

    AlertAnswerer answerer;
    importMarkersFrom(document, folder.filePath("missing.cue"));
    EXPECT_TRUE(
        eventually([&] { return answerer.messages() == QStringList({localized("No marker was found!")}); }));
    EXPECT_EQ(document.markers().count(), 2);

    // A sound chosen by mistake is read no further than its first zero byte, and a sheet no further than
    // a sheet can reach.
    const QByteArray track = "TRACK 01 AUDIO\nINDEX 01 00:00:01\n";
    const QString notSheet = folder.filePath("tone.wav");
    writeFile(notSheet, QByteArray("RIFF\x24\0\0\0WAVE", 12) + QByteArray(1 << 20, ' ') + track);
    importMarkersFrom(document, notSheet);
    EXPECT_TRUE(eventually([&] { return answerer.messages().size() == 2; }));
    const QString huge = folder.filePath("huge.cue");
    writeFile(huge, track + QByteArray(20 << 20, '\n') + track);
    importMarkersFrom(document, huge);
    EXPECT_EQ(document.markers().count(), 3);
}

/// Acts on the save panel once it is up, as a person would.
void inSavePanel(const std::function<void(QFileDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        act(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    });
}

QByteArray fileStart(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

/// Saves and waits; answers whether the save succeeded.
bool saveAndWait(ZVSoundDocument& document, ZVDocument::SaveOperation operation)
{
    bool done = false;
    bool saved = false;
    document.saveDocument(operation, [&](bool succeeded) {
        done = true;
        saved = succeeded;
    });
    EXPECT_TRUE(eventually([&] { return done; }));
    return saved;
}

float peakOf(const Planes& planes)
{
    float peak = 0;
    for (const auto& plane : planes)
        for (const float sample : plane)
            peak = std::max(peak, std::fabs(sample));
    return peak;
}

/// The most memory that the process has held, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

TEST_F(SoundDocument, ASavePanelWhoseWindowGoesMeanwhileChoosesNothing)
{
    // As when a close that waited for a save goes ahead while another panel is open.
    auto* window = new QMainWindow;
    inSavePanel([window](QFileDialog&) { delete window; });
    EXPECT_FALSE(runSavePanel(window, "Export", {}, nullptr, {}, folder.path(), "sound"));
}

TEST_F(SoundDocument, ASavePanelWithoutAFolderBeginsInTheSoundsFolderNotWhereTheProgramStarted)
{
    const QString started = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    QDir::setCurrent(folder.path());
    QString shown;
    inSavePanel([&](QFileDialog& panel) {
        shown = panel.directory().absolutePath();
        panel.reject();
    });
    EXPECT_FALSE(runSavePanel(nullptr, "Save", {}, nullptr, {}, {}, "sound"));
    EXPECT_EQ(shown, QDir(soundsFolder()).absolutePath());
}

TEST_F(SoundDocument, SaveAsTakesTheFormatOfTheTypedNameAndACancelledPanelForgetsItsChoice)
{
    const QString wave = waveWith("tone.wav");
    ZVSoundDocument& document = ZVSoundDocument::openFile(wave);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));

    // The AIFF chosen in a cancelled panel does not reach the next plain save.
    inSavePanel([](QFileDialog& panel) {
        const auto boxes = panel.findChildren<QComboBox*>();
        QComboBox* formats = *std::ranges::find(boxes, localized("Format"), &QComboBox::accessibleName);
        formats->setCurrentIndex(formats->findText("AIFF", Qt::MatchStartsWith));
        emit formats->activated(formats->currentIndex());
        panel.reject();
    });
    bool done = false;
    document.saveDocument(ZVDocument::SaveOperation::SaveAs, [&](bool) { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    done = false;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool) { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(fileStart(wave), "RIFF");

    // A name with a known extension chooses that format.
    const QString aiff = folder.filePath("tone.aiff");
    inSavePanel([&](QFileDialog& panel) {
        panel.selectFile(aiff);
        QMetaObject::invokeMethod(&panel, "accept");
    });
    bool saved = false;
    document.saveDocument(ZVDocument::SaveOperation::SaveAs, [&](bool succeeded) { saved = succeeded; });
    ASSERT_TRUE(eventually([&] { return saved; }));
    EXPECT_EQ(fileStart(aiff), "FORM");
    EXPECT_EQ(document.filePath(), aiff);
}

TEST_F(SoundDocument, ADocumentMadeFromTracksSavesAtTheDepthItShows)
{
    // So a raw import, a join and a recording make theirs: from tracks alone, without a depth of their own.
    loadBuiltInFormats();
    for (const int bytes : {1, 2, 3, 4}) {
        ZVSoundDocument& document = ZVSoundDocument::show(
            std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(100, 0.25f)}, 44100, bytes)}));
        EXPECT_EQ(document.bits(), 8 * bytes);
        const QString path = folder.filePath(QString("depth%1.wav").arg(bytes));
        inSavePanel([&](QFileDialog& panel) {
            panel.selectFile(path);
            QMetaObject::invokeMethod(&panel, "accept");
        });
        ASSERT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::SaveAs));
        EXPECT_EQ(soxInfo("-b", path), QString::number(8 * bytes));
        EXPECT_EQ(document.bits(), 8 * bytes);
        document.close();
    }
}

TEST_F(SoundDocument, EverySavedFileHoldsTheTracksEffectsAsTheyAreHeard)
{
    loadBuiltInFormats();
    const ZVSoundFormat& wave = *ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    const auto halved = [] {
        TrackPtr track = trackOf({Samples(1000, 0.5f)});
        track->setEffects({std::make_shared<Shaper>(QVariantMap{{"factor", 0.5}})});
        return track;
    };
    const auto floatsIn = [](const QString& path) {
        return planesOf(*floatsFormat().reader()->readSoundFromFile(path, ZVProcessing::none()).tracks.at(0));
    };
    const struct {
        const char* name;
        const ZVSoundFormat& format;
        Tracks tracks;
        Planes heard;
    } cases[] = {
        // A mix of the tracks, as most formats write.
        {"mix.floats", floatsFormat(), {halved()}, {Samples(1000, 0.25f)}},
        // The tracks as channels of their own, as WAVE writes them.
        {"one.wav", wave, {halved()}, {Samples(1000, 0.25f)}},
        {"two.wav",
         wave,
         {trackOf({Samples(1000, 0.125f)}), halved()},
         {Samples(1000, 0.125f), Samples(1000, 0.25f)}},
    };
    for (const auto& [name, format, tracks, heard] : cases) {
        ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
        const QString path = folder.filePath(name);
        // Where a range of the sound goes: Save Selection, Split at Markers and burning.
        document.saveSegment(0, 1000, path, document.metadata(), format, ZVProcessing::none());
        EXPECT_EQ(format.formatName() == "floats" ? floatsIn(path) : planesFromFFmpeg(path), heard) << name;
        // A track alone.
        const QString alone = folder.filePath(QString("alone-") + name);
        exportTrack(document, tracks.back(), alone, format, document.metadata());
        // Written beside and renamed, so it appears whole.
        ASSERT_TRUE(eventually([&] { return QFileInfo::exists(alone); })) << name;
        EXPECT_EQ(format.formatName() == "floats" ? floatsIn(alone) : planesFromFFmpeg(alone),
                  Planes{heard.back()})
            << name;
        document.close();
    }

    // The whole document, into its own file.
    const QString path = fileWith(Samples(1000, 0.5f));
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    document.currentTrack()->setEffects({std::make_shared<Shaper>(QVariantMap{{"factor", 0.5}})});
    ASSERT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
    EXPECT_EQ(floatsIn(path), Planes{Samples(1000, 0.25f)});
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

TEST_F(SoundDocument, OnlyASaveAsThatWroteItsFileSetsTheFormatOfNewDocuments)
{
    const ScopedSetting before(setting::defaultFormat, QString("none yet"));
    ZVSoundDocument& document = ZVSoundDocument::openFile(waveWith("tone.wav"));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    const QString aiff = folder.filePath("tone.aiff");
    const auto saveAs = [&] {
        inSavePanel([&](QFileDialog& panel) {
            panel.selectFile(aiff);
            QMetaObject::invokeMethod(&panel, "accept");
        });
        return saveAndWait(document, ZVDocument::SaveOperation::SaveAs);
    };
    {
        AlertAnswerer answerer;
        const FullDisk full(64);
        EXPECT_FALSE(saveAs());
    }
    EXPECT_EQ(defaults().stringForKey(setting::defaultFormat), "none yet");
    EXPECT_TRUE(saveAs());
    EXPECT_EQ(defaults().stringForKey(setting::defaultFormat),
              ZVSoundFormatManager::sharedInstance().formatForExtension("aiff")->formatName());
}

TEST_F(SoundDocument, ASaveThatWouldLoseTheClipsAsksFirst)
{
    const ScopedSetting checking("ZVCheckFaithfulness", true);
    ZVSoundDocument& document = ZVSoundDocument::openFile(waveWith("clips.wav"));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    document.currentTrack()->sound().setSelection({20, 40});
    ASSERT_TRUE(performCommand(command::insertGap, document.mainWindow()));
    const auto save = [&] { return saveAndWait(document, ZVDocument::SaveOperation::Save); };

    AlertAnswerer answerer({localized("No"), localized("Yes")});
    EXPECT_FALSE(save());
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_EQ(answerer.alerts().size(), 1u);
    EXPECT_EQ(answerer.alerts().front().message, localized("Unfaithful representation proceed"));
    EXPECT_TRUE(save());
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(answerer.alerts().size(), 2u);
}

TEST_F(SoundDocument, ThePlayRangeFollowsTheSelectionAndTheSettings)
{
    ZVSoundDocument& document = documentWith({Samples(1000)});
    const TrackPtr track = document.currentTrack();
    track->setOffset(100);
    const struct {
        ZVSoundSelection selection;
        int empty, full;
        std::pair<Frame, Frame> range;
    } cases[] = {
        {ZVSoundSelection::caret(200), 0, 0, {0, 1100}},
        {ZVSoundSelection::caret(200), 1, 0, {300, 1100}},
        {{200, 400}, 0, 0, {300, 500}},
        {{200, 400}, 0, 1, {0, 1100}},
    };
    for (const auto& [selection, empty, full, range] : cases) {
        const ScopedSetting emptyPlayback("ZVEmptySelectionPlayback", empty);
        const ScopedSetting fullPlayback("ZVFullSelectionPlayback", full);
        track->sound().setSelection(selection);
        EXPECT_EQ(document.playRange(), range) << selection.start() << "-" << selection.end();
    }
}

TEST_F(SoundDocument, EditsWaitForATaskAndRestWhileSavingAndOnlyPlayingGoesOnRegardless)
{
    ZVSoundDocument& document = documentWith({Samples(1000)});
    const TrackPtr track = document.currentTrack();
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Held";
    document.setUndoMetadata(tagged);
    const auto enabled = [&](const Command& command) {
        return validateCommand(command, document.mainWindow()).enabled;
    };
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "saving" : "another task");
        track->sound().setSelection({100, 300});
        std::atomic<bool> holding = false;
        std::atomic<bool> released = false;
        const auto release = [&] {
            released = true;
            released.notify_all();
        };
        // A failure below must not leave the task waiting for ever.
        const auto releaseAtLast = qScopeGuard(release);
        const auto hold = [&](ZVProcessing&) {
            holding = true;
            released.wait(false);
        };
        if (saving)
            document.runFileTask("Held", folder.filePath("held.floats"), hold, true);
        else
            document.runTask("Held", hold);
        ASSERT_TRUE(eventually([&] { return holding.load(); }));

        // What runs as a task of its own waits for its turn, except behind a save.
        for (const Command* command : {&command::clear, &command::copy, &command::selectAll, &command::goTo})
            EXPECT_EQ(enabled(*command), !saving) << command->id;
        // What changes the tracks outside a task would be lost to the task's result.
        EXPECT_FALSE(enabled(command::insertGap));
        EXPECT_FALSE(document.undoManager().canUndo());
        EXPECT_FALSE(document.mayEditByHand());
        EXPECT_TRUE(enabled(command::togglePause));
        EXPECT_EQ(enabled(command::loopPlayback), !saving);
        if (!saving) {
            ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        }

        release();
        // The delete given during the task runs after it.
        ASSERT_TRUE(eventually([&] {
            return !document.isSavingNow() && document.mayEditByHand() && track->sound().length() == 800;
        }));
        track->sound().setSelection({100, 300});
        EXPECT_TRUE(enabled(command::insertGap));
        EXPECT_TRUE(enabled(command::clear));
    }
}

TEST_F(SoundDocument, ACopiedTrackTakesTheDocumentsRateAndABouncedOneItsEnvelope)
{
    const TrackPtr slow = trackOf({Samples(1000, 0.5f)}, 22050);
    slow->setOffset(100);
    slow->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}, {1000, 0.5f}}));
    const TrackPtr fast = trackOf({Samples(10, 0.25f)}, 44100);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{slow, fast}));

    document.copyTrack(slow, 0);
    ASSERT_TRUE(finished(document, localized("Add Track")));
    const TrackPtr copy = document.tracks().front();
    EXPECT_EQ(copy->sound().quality().rate, 44100);
    EXPECT_EQ(copy->sound().length(), 2000);
    EXPECT_EQ(copy->offset(), 200);
    EXPECT_EQ(copy->volumes().volumes().back(), (ZVVolume{2000, 0.5f}));

    document.setCurrentTrack(slow);
    ASSERT_TRUE(performCommand(command::flattenTrack, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Bounce Track")));
    const TrackPtr bounced = document.tracks().at(1);
    EXPECT_NE(bounced, slow);
    EXPECT_EQ(bounced->offset(), 100);
    EXPECT_EQ(planesOf(*bounced), (Planes{Samples(1000, 0.25f)}));
    document.undoManager().undo();
    EXPECT_EQ(document.tracks().at(1), slow);
}

TEST_F(SoundDocument, ATagAloneIsSavedWithoutWritingTheSamplesAgain)
{
    ZVSoundDocument& document = ZVSoundDocument::openFile(fileWith({0.5f, 0.25f}));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    const auto save = [&] {
        bool saved = false;
        document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
        return eventually([&] { return saved; });
    };
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Evening";
    document.setUndoMetadata(tagged);
    const int before = FloatsFormat::metadataCopies;
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatsFormat::metadataCopies, before + 1);
    EXPECT_FALSE(document.isDocumentEdited());

    // Once a sample has changed, the whole sound is written.
    document.currentTrack()->sound().setSelection({0, 1});
    ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
    ASSERT_TRUE(finished(document, "Delete"));
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatsFormat::metadataCopies, before + 1);
    EXPECT_EQ(CFile(folder.filePath("in.floats")).GetEOF(), 4);

    // With effects on a track, whose settings may have changed since, the sound is rendered again.
    auto shaper = std::make_shared<Shaper>(QVariantMap{{"factor", 0.5}});
    document.currentTrack()->setEffects({shaper});
    ASSERT_TRUE(save());
    shaper->setSettings({{"factor", 2.0}});
    tagged[meta::title] = "Night";
    document.setUndoMetadata(tagged);
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatsFormat::metadataCopies, before + 1);
    EXPECT_EQ(planesOf(*floatsFormat()
                            .reader()
                            ->readSoundFromFile(folder.filePath("in.floats"), ZVProcessing::none())
                            .tracks.at(0)),
              (Planes{{0.5f}}));
}

TEST_F(SoundDocument, ASaveGivenDuringAnEditWritesTheSamplesThatItMarksSaved)
{
    ZVSoundDocument& document = ZVSoundDocument::openFile(fileWith(Samples(3'000'000, 0.25f)));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Evening";
    document.setUndoMetadata(tagged);
    // The crop cannot reach the undo before the event loop runs, so the save is asked for first.
    document.currentTrack()->sound().setSelection({0, 1'000'000});
    ASSERT_TRUE(performCommand(command::crop, document.mainWindow()));
    bool saved = false;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
    ASSERT_TRUE(eventually([&] { return saved && !document.access().beingAccessed(); }));
    ASSERT_TRUE(finished(document, "Crop"));
    // Whichever ran first, a document that counts as saved has its samples in the file.
    if (!document.isDocumentEdited()) {
        EXPECT_EQ(CFile(folder.filePath("in.floats")).GetEOF(), 1'000'000 * 4);
    }
}

TEST_F(SoundDocument, DeletingInAllTracksStartsAfterGapsAndSparesTracksThatEndBefore)
{
    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    const Samples ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const TrackPtr plain = trackOf({ten});
    const TrackPtr gapped = trackOf({ten});
    gapped->setGaps({{.pos = 2, .length = 2}});
    const TrackPtr shorter = trackOf({{0, 1, 2}});
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{plain, gapped, shorter}));
    document.setCurrentTrack(plain);
    plain->sound().setSelection({3, 6});
    ASSERT_TRUE(performCommand(command::deleteAll, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Delete all tracks")));
    EXPECT_EQ(planesOf(*plain), (Planes{{0, 1, 2, 6, 7, 8, 9}}));
    EXPECT_EQ(planesOf(*gapped), (Planes{{0, 1, 2, 3, 6, 7, 8, 9}}));
    EXPECT_EQ(planesOf(*shorter), (Planes{{0, 1, 2}}));
    document.undoManager().undo();
    EXPECT_EQ(planesOf(*plain), (Planes{ten}));
    EXPECT_EQ(planesOf(*gapped), (Planes{ten}));
}

TEST_F(SoundDocument, BouncingToANewDocumentMixesEveryTrackAndCopiesTagsAndMarkers)
{
    const TrackPtr first = trackOf({Samples(10, 0.25f)});
    const TrackPtr later = trackOf({Samples(5, 0.5f)});
    later->setOffset(5);
    ZVSoundDocument& source = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{first, later}, Metadata{{meta::title, "Duet"}}));
    source.markers().addMarker({.position = 7, .name = "Both"});
    ASSERT_TRUE(performCommand(command::flattenToNew, source.mainWindow()));
    ASSERT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().size() == 2; }));
    auto* made = static_cast<ZVSoundDocument*>(ZVDocumentController::sharedInstance().documents().back());
    Samples mixed(10, 0.25f);
    std::fill(mixed.begin() + 5, mixed.end(), 0.75f);
    EXPECT_EQ(planesOf(*made->currentTrack()), (Planes{mixed}));
    EXPECT_EQ(made->metadata().value(meta::title), "Duet");
    EXPECT_TRUE(made->isDocumentEdited());
    source.markers().addMarker({.position = 2, .name = "Later"});
    EXPECT_EQ(made->markers().markers(), (Markers{{.position = 7, .name = "Both"}}));
}

TEST_F(SoundDocument, ApplyingTheEnvelopeRendersItAndLeavesItFlatInOneStep)
{
    ZVSoundDocument& document = documentWith({Samples(100, 0.5f)});
    const TrackPtr track = document.currentTrack();
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}, {100, 0.5f}}));
    ASSERT_TRUE(performCommand(command::applyEnvelope, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Apply Envelopes")));
    EXPECT_EQ(planesOf(*track), (Planes{Samples(100, 0.25f)}));
    EXPECT_FALSE(validateCommand(command::clearEnvelope, document.mainWindow()).enabled);
    document.undoManager().undo();
    EXPECT_EQ(planesOf(*track), (Planes{Samples(100, 0.5f)}));
    EXPECT_EQ(track->volumes().volumes().front().volume, 0.5f);
}

TEST_F(SoundDocument, EnvelopesCanBeAppliedWhenRenderingThemChangesTheSamples)
{
    const struct {
        ZVVolumeList envelope;
        bool applies;
    } cases[] = {
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {100, 1}}), false},
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1.5f}, {100, 1.5f}}), true},
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {50, 0.5f}, {100, 1}}), true},
        {ZVVolumeList(EnvelopeType::Panning, {{0, 0.5f}, {100, 0.5f}}), true},
    };
    ZVSoundDocument& document = documentWith({Samples(100, 0.5f), Samples(100, 0.5f)});
    const TrackPtr track = document.currentTrack();
    for (const auto& [envelope, applies] : cases) {
        track->setEnvelope(envelope);
        for (const Command* each : {&command::applyEnvelope, &command::flattenTrack, &command::clearEnvelope})
            EXPECT_EQ(validateCommand(*each, document.mainWindow()).enabled, applies)
                << each->id << " " << envelope.volumes().front().volume;
        track->setEnvelope(ZVVolumeList(envelope.type()));
    }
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

TEST_F(SoundDocument, ChangingTheRateConvertsEveryTrackAndIsOneStep)
{
    const TrackPtr first = trackOf({Samples(88200, 0.5f)});
    const TrackPtr second = trackOf({Samples(44100, 0.5f), Samples(44100, 0.25f)});
    second->setOffset(44100);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{first, second}));
    document.markers().addMarker({44100, "M"});
    changeQuality(document, 22050, 24, 2);
    ASSERT_TRUE(finished(document, localized("Change sound characteristics")));
    ASSERT_EQ(document.tracks().size(), 2u);
    const TrackPtr converted = document.tracks()[1];
    EXPECT_EQ(document.tracks()[0]->sound().quality(), (ZVSoundQuality{22050, 4, 1}));
    EXPECT_EQ(converted->sound().quality(), (ZVSoundQuality{22050, 4, 2}));
    EXPECT_EQ(converted->offset(), 22050);
    EXPECT_NEAR(double(document.tracks()[0]->sound().length()), 44100, 1);
    EXPECT_EQ(document.markers().markers(), Markers({{22050, "M"}}));
    EXPECT_EQ(document.bits(), 24);

    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({first, second}));
    EXPECT_EQ(document.markers().markers(), Markers({{44100, "M"}}));
    EXPECT_EQ(document.bits(), 32);
    EXPECT_FALSE(document.undoManager().canUndo()
                 && document.undoManager().undoActionName() == localized("Change sound characteristics"));

    // The same rate and channels only set the sample size.
    changeQuality(document, 44100.005f, 16, 2);
    EXPECT_EQ(document.tracks(), Tracks({first, second}));
    EXPECT_EQ(document.bits(), 16);
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Change Sampling Rate"));
}

TEST_F(SoundDocument, SplittingATrackMakesOneMonoTrackForEachChannel)
{
    const TrackPtr track = trackOf({Samples(100, 0.1f), Samples(100, 0.2f), Samples(100, 0.3f)});
    track->setOffset(50);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{track}));
    splitTrack(document, track);
    ASSERT_TRUE(finished(document, localized("Split Track")));
    ASSERT_EQ(document.tracks().size(), 3u);
    const std::optional<int> codes[] = {0, 1, std::nullopt};
    for (std::size_t c = 0; c < 3; ++c) {
        const TrackPtr& part = document.tracks()[c];
        EXPECT_EQ(planesOf(*part), Planes({Samples(100, 0.1f * float(c + 1))})) << c;
        EXPECT_EQ(part->offset(), 50);
        EXPECT_EQ(part->placementCode(), codes[c]);
    }
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({track}));
    EXPECT_EQ(splitPlacementCodes(3, 2), (std::vector<std::optional<int>>{2, 4}));

    // New tracks follow the current track's rate, with the channels asked for.
    addEmptyTrack(document, 2);
    ASSERT_EQ(document.tracks().size(), 2u);
    EXPECT_EQ(document.tracks()[1]->sound().quality().channels, 2);
    EXPECT_EQ(document.tracks()[1]->sound().length(), 0);
    addEmptyTrack(document, 0);
    EXPECT_EQ(document.tracks()[2]->sound().quality().channels, 2);

    // Three channels, placed right, become an ordinary stereo track.
    const TrackPtr wide = document.tracks()[0];
    wide->metadata().setObjects({{trackKey::type, 1}});
    convertTrackChannels(document, wide, true);
    ASSERT_TRUE(finished(document, localized("Convert to Stereo")));
    EXPECT_EQ(document.tracks()[0]->sound().quality().channels, 2);
    EXPECT_EQ(document.tracks()[0]->placementCode(), 0);
    EXPECT_EQ(convertedPlacementCode(1, false), 5);
    EXPECT_EQ(convertedPlacementCode(std::nullopt, false), 2);
    EXPECT_EQ(convertedPlacementCode(4, true), 1);
}

TEST_F(SoundDocument, MergingMixesATrackWithItsNeighbourIntoOne)
{
    const TrackPtr left = trackOf({Samples(100, 0.5f)});
    const TrackPtr right = trackOf({Samples(100, 0.25f)});
    right->setOffset(20);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{left, right}));
    mergeTrack(document, right);
    ASSERT_TRUE(finished(document, localized("Merge tracks")));
    ASSERT_EQ(document.tracks().size(), 1u);
    const TrackPtr merged = document.tracks()[0];
    EXPECT_EQ(merged->sound().quality().channels, 2);
    EXPECT_EQ(merged->offset(), 0);
    EXPECT_EQ(merged->sound().length(), 120);
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({left, right}));

    // Mono tracks of one placement stay mono and keep it.
    left->metadata().setObjects({{trackKey::type, 1}});
    right->metadata().setObjects({{trackKey::type, 1}});
    EXPECT_EQ(mergedChannels({left, right}, *right), 1);
    right->metadata().setObjects({{trackKey::type, 0}});
    EXPECT_EQ(mergedChannels({left, right}, *right), 2);

    const TrackPtr stereo = trackOf({Samples(10), Samples(10)});
    const TrackPtr mono = trackOf({Samples(10)});
    const auto partner = [](const Tracks& tracks, std::size_t index) {
        const auto found = mergePartner(tracks, index);
        return found ? int(found->index) : -1;
    };
    EXPECT_EQ(partner({mono, stereo, mono}, 1), 2);
    EXPECT_EQ(partner({stereo, stereo, mono}, 1), 0);
    EXPECT_EQ(partner({mono, mono}, 1), 0);
    EXPECT_EQ(partner({mono}, 0), -1);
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

TEST_F(SoundDocument, DeletingTheCurrentTrackTakesOutThatOneAndUndoingBringsItBack)
{
    const Tracks tracks{trackOf({Samples(10)}), trackOf({Samples(20)}), trackOf({Samples(30)})};
    for (const std::size_t current : {std::size_t(2), std::size_t(0)}) {
        ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
        document.setCurrentTrack(tracks[current]);
        Tracks removed;
        QObject::connect(&document, &ZVSoundDocument::trackRemoved,
                         [&](const TrackPtr& track) { removed.push_back(track); });
        ASSERT_TRUE(performCommand(command::deleteTrack, document.mainWindow())) << current;
        EXPECT_EQ(removed, Tracks{tracks[current]}) << current;
        EXPECT_EQ(document.tracks().size(), 2u) << current;
        document.undoManager().undo();
        EXPECT_EQ(document.tracks(), tracks) << current;
        document.close();
    }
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

TEST_F(SoundDocument, UntitledTracksAskBeforeClosingButAnEmptyNewDocumentDoesNot)
{
    EXPECT_TRUE(documentWith({Samples(10, 0.5f)}).isDocumentEdited());
    EXPECT_FALSE(ZVSoundDocument::show(std::make_unique<ZVSoundDocument>()).isDocumentEdited());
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

TEST_F(SoundDocument, ASaveThatCannotBeWrittenSaysWhyAndLosesNothing)
{
    installTaskDisplay();
    const auto lift = qScopeGuard([] { TaskDisplay::current = nullptr; });
    const QDir elsewhere(folder.filePath("elsewhere"));
    elsewhere.mkpath(".");
    const struct {
        const char* cause;
        std::function<std::shared_ptr<void>(const QString& folder)> bring;
        QStringList reasons;
        bool possible = true;
    } cases[] = {
        {"folder gone",
         [](const QString& place) {
             QDir(place).removeRecursively();
             return nullptr;
         },
         {"No such file or directory."}},
        {"full disk",
         [](const QString&) { return std::make_shared<FullDisk>(64); },
         {localized("Disk full.")}},
        {"read-only folder",
         [](const QString& place) { return std::make_shared<ReadOnlyFolder>(place); },
         {"Read-only file system.", localized("Permission denied.")},
         ReadOnlyFolder::possible()},
    };
    for (const auto& [cause, bring, reasons, possible] : cases) {
        SCOPED_TRACE(cause);
        if (!possible) {
            std::printf("Not tried here: %s\n", cause);
            continue;
        }
        const QString place = folder.filePath(cause);
        QDir(place).mkpath(".");
        const QString path = waveWith(QString(cause) + "/tone.wav");
        const QByteArray original = contentsOf(path);
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        document.currentTrack()->sound().setSelection({0, 40});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(finished(document, "Delete"));

        AlertAnswerer answerer;
        {
            const auto condition = bring(place);
            bool done = false;
            bool saved = true;
            document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) {
                done = true;
                saved = succeeded;
            });
            ASSERT_TRUE(eventually([&] { return done; }));
            EXPECT_FALSE(saved);
            ASSERT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
        }
        const QString said = answerer.alerts().front().message + " " + answerer.alerts().front().description;
        EXPECT_TRUE(std::ranges::any_of(reasons, [&](const QString& reason) {
            return said.contains(reason);
        })) << said.toStdString();
        EXPECT_TRUE(said.contains("tone.wav")) << said.toStdString();
        // The file, the document and the folder are as they were, and the sound can go elsewhere.
        if (QFileInfo::exists(place)) {
            EXPECT_EQ(contentsOf(path), original);
            EXPECT_THAT(namesIn(place), testing::ElementsAre("tone.wav"));
        }
        EXPECT_TRUE(document.isDocumentEdited());
        EXPECT_EQ(planesOf(*document.currentTrack()), (Planes{Samples(60, 0.25f)}));
        const QString copy = elsewhere.filePath(QString(cause) + ".wav");
        inSavePanel([&](QFileDialog& panel) {
            panel.selectFile(copy);
            QMetaObject::invokeMethod(&panel, "accept");
        });
        bool saved = false;
        document.saveDocument(ZVDocument::SaveOperation::SaveAs, [&](bool succeeded) { saved = succeeded; });
        ASSERT_TRUE(eventually([&] { return saved; }));
        EXPECT_FALSE(document.isDocumentEdited());
        EXPECT_EQ(framesBySox(copy), 60);
        document.close();
    }
}

TEST_F(SoundDocument, AFileRemovedWhileOpenLosesNothingAndIsSavedAgain)
{
    loadBuiltInFormats();
    const auto tag = [](ZVSoundDocument& document) {
        Metadata tagged = document.metadata();
        tagged[meta::title] = "Evening";
        document.setUndoMetadata(tagged);
    };
    const auto cut = [](ZVSoundDocument& document) {
        document.currentTrack()->sound().setSelection({0, 40});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(finished(document, "Delete"));
    };
    const auto ffprobeFrames = [](const QString& path) {
        return probeStream(path, "duration_ts").toLongLong();
    };
    const struct {
        const char* edit;
        QString name;
        std::function<void(ZVSoundDocument&)> perform;
        std::function<qint64(const QString&)> framesIn;
        qint64 removedFrames;
    } cases[] = {
        {"a tag, in WAVE", "tone.wav", tag, framesBySox, 0},
        {"the samples, in WAVE", "tone.wav", cut, framesBySox, 40},
        // CAF copies the file for a tag alone, and here there is none to copy.
        {"a tag, in CAF", "tone.caf", tag, ffprobeFrames, 0},
    };
    for (const auto& [edit, name, perform, framesIn, removedFrames] : cases) {
        SCOPED_TRACE(edit);
        const QString path = folder.filePath(name);
        const auto written = documentWith({Samples(4410, 0.25f)}).tracks();
        ZVSoundFormatManager::sharedInstance()
            .formatForExtension(QFileInfo(name).suffix())
            ->writeTracks(readable(written), path, {}, ZVProcessing::none());
        const qint64 frames = framesIn(path);
        ASSERT_GT(frames, 0);
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        const auto length = document.currentTrack()->sound().length();
        ASSERT_TRUE(QFile::remove(path));
        perform(document);

        bool saved = false;
        document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
        ASSERT_TRUE(eventually([&] { return saved; }));
        EXPECT_EQ(framesIn(path), frames - removedFrames);
        EXPECT_EQ(document.currentTrack()->sound().length(), length - removedFrames);
        document.close();
    }
}

} // namespace

TEST_F(SoundDocument, ChannelsBeyondTwoAreMixedWithoutClippingAndSavingOverTheFileAsks)
{
    const ScopedSetting checking("ZVCheckFaithfulness", true);
    loadBuiltInFormats();
    const QString tone = "0.5*sin(440*2*PI*t)";
    const QString all = QStringList(6, tone).join('|');
    // Loud in every channel, so that a mix at full gain would clip; or in one channel only, to show
    // which side it lands on.
    const struct {
        QString name;
        QString sources;
        QString layout;
        int channels;
        bool left;
        bool right;
    } cases[] = {
        {"surround.wav", all, "5.1", 6, true, true},
        {"surround.aif", all, "5.1", 6, true, true},
        {"surround.m4a", all, "5.1", 6, true, true},
        {"surround.caf", all, "5.1", 6, true, true},
        {"right.wav", "0|" + tone + "|0|0|0|0", "5.1", 6, false, true},
        {"three.wav", "0|0|" + tone, "", 3, true, true},
    };
    for (const auto& [name, sources, layout, channels, left, right] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        const QString codec = name.endsWith(".m4a")   ? " -c:a aac"
                              : name.endsWith(".ogg") ? " -c:a libvorbis"
                                                      : "";
        makeWith("ffmpeg",
                 "-f lavfi -i aevalsrc=" + sources + ":s=8000:d=0.5"
                     + (layout.isEmpty() ? QString() : ":c=" + layout) + codec + " OUT",
                 path);
        if (layout.isEmpty()) {
            // Without a speaker mask, as older programs write three channels.
            QByteArray bytes = contentsOf(path);
            qToLittleEndian<quint32>(0, bytes.data() + bytes.indexOf("fmt ") + 8 + 20);
            writeFile(path, bytes);
        }

        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        ASSERT_EQ(document.tracks().size(), 1u);
        const Planes mix = planesOf(*document.tracks().front());
        ASSERT_EQ(mix.size(), 2u);
        EXPECT_LE(peakOf(mix), 1.0f);
        EXPECT_EQ(peakOf({mix[0]}) > 0.05f, left);
        EXPECT_EQ(peakOf({mix[1]}) > 0.05f, right);
        // A third channel of its own is in the middle.
        if (layout.isEmpty()) {
            EXPECT_EQ(mix[0], mix[1]);
        }

        // A save that copies the samples as they lie loses nothing.
        if (document.format()->properties().canEditMetadata) {
            const AlertAnswerer silent;
            EXPECT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
            EXPECT_TRUE(silent.alerts().empty());
            EXPECT_EQ(channelsFromProbe(path), channels);
        }

        const TrackPtr track = document.currentTrack();
        track->sound().setSelection({0, 100});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(eventually([&] { return document.undoManager().canUndo(); }));
        AlertAnswerer answerer({localized("No"), localized("Yes")});
        EXPECT_FALSE(saveAndWait(document, ZVDocument::SaveOperation::Save));
        ASSERT_EQ(answerer.alerts().size(), 1u);
        EXPECT_EQ(answerer.alerts().front().message, localized("Unfaithful representation proceed"));
        EXPECT_TRUE(answerer.alerts().front().description.contains(QString::number(channels)))
            << answerer.alerts().front().description.toStdString();
        EXPECT_EQ(channelsFromProbe(path), channels);

        EXPECT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
        EXPECT_EQ(channelsFromProbe(path), 2);
        // Now the file holds what the document does.
        EXPECT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
        EXPECT_EQ(answerer.alerts().size(), 2u);
        document.close();
    }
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
