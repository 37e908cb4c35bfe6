#include "SoundDocumentFixture.h"
#include "app/audiounits/Shaper.h"
#include "app/document/Exporting.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/tasks/TaskDisplay.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVConcreteTaskController.h"
#include "platform/system/ByteNames.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QScopeGuard>
#include <QtEndian>

#include <filesystem>

namespace {

float peakOf(const Planes& planes)
{
    float peak = 0;
    for (const auto& plane : planes)
        for (const float sample : plane)
            peak = std::max(peak, std::fabs(sample));
    return peak;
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

TEST_F(SoundDocument, ADocumentMadeFromTracksSavesAtTheDepthItShows)
{
    // So a raw import, a join and a recording make theirs: from tracks alone, without a depth of their own.
    loadBuiltInFormats();
    for (const int bytes : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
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
        SCOPED_TRACE(name);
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
    const ScopedSetting checking(setting::checkFaithfulness, true);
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

TEST_F(SoundDocument, AFileWhoseNameIsNotUtf8OpensShowsItsNameAndIsSavedOverByItsBytes)
{
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/caf\xe9.wav";
    ASSERT_EQ(::rename(QFile::encodeName(waveWith("made.wav")).constData(), bytes.constData()), 0);

    ZVSoundDocument& document = ZVSoundDocument::openFile(pathForBytes(bytes));
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    EXPECT_EQ(document.displayName(), QString::fromUtf8("café.wav"));
    EXPECT_EQ(document.tracks().at(0)->sound().length(), 100);
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Evening";
    document.setUndoMetadata(tagged);
    ASSERT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));

    // Read by the outside tool under a plain name, once the folder is seen to hold only that file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString()))
        names.push_back(entry.path().filename());
    EXPECT_THAT(names, testing::ElementsAre("caf\xe9.wav"));
    const QString plain = folder.filePath("plain.wav");
    ASSERT_EQ(::rename(bytes.constData(), QFile::encodeName(plain).constData()), 0);
    EXPECT_EQ(
        QString(outputOf("ffprobe", {"-v", "error", "-show_entries", "format_tags=title:stream=duration_ts",
                                     "-of", "default=nw=1:nk=1", plain}))
            .split('\n', Qt::SkipEmptyParts),
        QStringList({"100", "Evening"}));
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
        ASSERT_TRUE(saveAsInPanel(document, copy));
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

TEST_F(SoundDocument, SavingOverAFileThatAnotherProgramReplacedAsksFirst)
{
    loadBuiltInFormats();
    const QString path = folder.filePath("tone.wav");
    const QString download = folder.filePath("download.wav");
    outputOf("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "1", "sine", "440"});
    outputOf("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", download, "synth", "3", "sine", "880"});
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    const auto save = [&] {
        std::optional<bool> saved;
        document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
        EXPECT_TRUE(eventually([&] { return saved.has_value(); }));
        return saved.value_or(false);
    };
    const auto cut = [&] {
        document.currentTrack()->sound().setSelection({0, 4410});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(finished(document, "Delete"));
    };
    cut();
    // The download finishes over the file, as a browser or a sync tool puts it in place.
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(download, path));
    const QByteArray theirs = contentsOf(path);

    AlertAnswerer answerer({localized("Cancel"), localized("Replace")});
    EXPECT_FALSE(save());
    ASSERT_EQ(answerer.alerts().size(), 1u);
    EXPECT_EQ(answerer.alerts().front().message,
              localized("The file has been changed by another program since it was opened. Replace it?"));
    EXPECT_EQ(contentsOf(path), theirs);
    EXPECT_TRUE(document.isDocumentEdited());

    EXPECT_TRUE(save());
    EXPECT_EQ(answerer.alerts().size(), 2u);
    EXPECT_EQ(framesBySox(path), 44100 - 4410);
    // What this save wrote is the file as the document knows it.
    cut();
    EXPECT_TRUE(save());
    EXPECT_EQ(answerer.alerts().size(), 2u);
    EXPECT_EQ(framesBySox(path), 44100 - 2 * 4410);
}

TEST_F(SoundDocument, AFileThatAnotherProgramChangedGivesNoSamplesToASaveOfTags)
{
    const Samples theirs(1000, 0.125f);
    const QByteArray other(reinterpret_cast<const char*>(theirs.data()), qsizetype(theirs.size() * 4));
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As" : "Save");
        const QString path = fileWith({0.5f, 0.25f});
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        // Only a tag changed, which a save would otherwise put beside a copy of the file's samples.
        Metadata tagged = document.metadata();
        tagged[meta::title] = "Evening";
        document.setUndoMetadata(tagged);
        writeFile(path, other);

        const int before = FloatsFormat::metadataCopies;
        AlertAnswerer answerer({localized("Replace")});
        const QString target = saveAs ? folder.filePath("copy.floats") : path;
        EXPECT_TRUE(saveAs ? saveAsInPanel(document, target)
                           : saveAndWait(document, ZVDocument::SaveOperation::Save));
        EXPECT_EQ(FloatsFormat::metadataCopies, before);
        EXPECT_EQ(CFile(target).GetEOF(), 2 * 4);
        EXPECT_FALSE(document.isDocumentEdited());
        document.close();
    }
}

TEST_F(SoundDocument, ChannelsBeyondTwoAreMixedWithoutClippingAndSavingOverTheFileAsks)
{
    const ScopedSetting checking(setting::checkFaithfulness, true);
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

TEST_F(SoundDocument, ASaveOfTagsThatMustWriteTheMixOverAWiderFileAsksFirst)
{
    const ScopedSetting checking(setting::checkFaithfulness, true);
    loadBuiltInFormats();
    const QString path = folder.filePath("surround.caf");
    makeWith("ffmpeg",
             "-f lavfi -i aevalsrc=" + QStringList(6, "0.5*sin(440*2*PI*t)").join('|')
                 + ":s=8000:d=0.5:c=5.1 OUT",
             path);
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));
    // The file changed on disk since it was read, so the tags cannot go into a copy of it, and the
    // save would write the stereo mix instead.
    QByteArray bytes = contentsOf(path);
    bytes.replace(0, 4, "cafe");
    writeFile(path, bytes);

    // Changed by another program, as far as the document can tell, which asks about that first.
    AlertAnswerer answerer({localized("Replace"), localized("No"), localized("Replace"), localized("Yes")});
    EXPECT_FALSE(saveAndWait(document, ZVDocument::SaveOperation::Save));
    ASSERT_EQ(answerer.alerts().size(), 2u);
    EXPECT_EQ(answerer.alerts().back().message, localized("Unfaithful representation proceed"));
    EXPECT_TRUE(answerer.alerts().back().description.contains("6"));
    EXPECT_EQ(contentsOf(path), bytes);

    EXPECT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
    EXPECT_EQ(channelsFromProbe(path), 2);
    document.close();
}

/// The body of the first chunk of that name in the file's container, in whichever byte order; the
/// length of an RF64 file's sound is in its "ds64".
QByteArray chunkIn(const QByteArray& file, const char* name, bool bigEndian)
{
    const auto number = [&](qsizetype at) {
        return bigEndian ? qFromBigEndian<quint32>(file.constData() + at)
                         : qFromLittleEndian<quint32>(file.constData() + at);
    };
    for (qsizetype at = 12; at + 8 <= file.size();) {
        qint64 length = number(at + 4);
        if (file.mid(at, 4) == "data" && length == 0xFFFFFFFF)
            length = qint64(qFromLittleEndian<quint64>(file.constData() + file.indexOf("ds64") + 16));
        if (file.mid(at, 4) == name)
            return file.mid(at + 8, qsizetype(length));
        at += 8 + length + length % 2;
    }
    return {};
}

TEST_F(SoundDocument, ATagOnlySaveCopiesTheSamplesAndTheChunksAsTheyLie)
{
    const ScopedSetting checking(setting::checkFaithfulness, true);
    loadBuiltInFormats();
    const QString surround = "-f lavfi -i aevalsrc=" + QStringList(6, "0.5*sin(440*2*PI*t)").join('|')
                             + ":s=8000:d=0.5:c=5.1 -c:a pcm_s24le";
    const struct {
        QString name;
        QString arguments;
        const char* sound;
        const char* kept;
        bool bigEndian;
    } cases[] = {
        {"surround.wav", surround + " -write_bext 1 -metadata encoded_by=Studio", "data", "bext", false},
        {"rf64.wav", surround + " -rf64 always -write_bext 1 -metadata encoded_by=Studio", "data", "bext",
         false},
        {"surround.aif", QString(surround).replace("pcm_s24le", "pcm_s24be"), "SSND", "COMM", true},
    };
    for (const auto& [name, arguments, sound, kept, bigEndian] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        makeWith("ffmpeg", arguments + " OUT", path);
        const QByteArray before = contentsOf(path);
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        Metadata tagged = document.metadata();
        tagged[meta::title] = "Évening";
        document.setUndoMetadata(tagged);
        document.markers().addMarker({.position = 1000, .name = "Chorus"});

        const AlertAnswerer silent;
        ASSERT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
        EXPECT_TRUE(silent.alerts().empty());
        const QByteArray after = contentsOf(path);
        EXPECT_EQ(chunkIn(after, sound, bigEndian), chunkIn(before, sound, bigEndian));
        EXPECT_EQ(chunkIn(after, kept, bigEndian), chunkIn(before, kept, bigEndian));
        EXPECT_EQ(after.left(4), before.left(4));
        EXPECT_EQ(channelsFromProbe(path), 6);
        EXPECT_EQ(probeTag(path, "title"), "Évening");
        EXPECT_EQ(outputOf("sox", {"--i", "-s", path}).trimmed(), "4000");
        document.close();

        ZVSoundDocument& again = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return again.isReady(); }));
        EXPECT_EQ(again.metadata().value(meta::title), "Évening");
        ASSERT_EQ(again.markers().markers().size(), 1u);
        EXPECT_EQ(again.markers().markers().front().name, "Chorus");
        EXPECT_EQ(again.markers().markers().front().position, 1000);
        again.close();
    }
}

TEST_F(SoundDocument, WhatTheFileHeldBeyondTheSoundIsNamedInThePanelForEveryTarget)
{
    const ScopedSetting checking(setting::checkFaithfulness, true);
    loadBuiltInFormats();
    const struct {
        QString name;
        QString arguments;
        QString notice;
        QString loss;
    } cases[] = {
        {"surround.wav",
         "-f lavfi -i aevalsrc=" + QStringList(6, "0.5*sin(440*2*PI*t)").join('|') + ":s=8000:d=0.5:c=5.1",
         localized("channels mixed on open", "6"), localized("channels mixed", "6")},
        {"wide.wav",
         "-f lavfi -i aevalsrc=0.3*sin(440*2*PI*t):s=8000:d=0.5 -c:a pcm_s32le",
         {},
         localized("lowest bits rounded", "32")},
    };
    for (const auto& [name, arguments, notice, loss] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        makeWith("ffmpeg", arguments + " OUT", path);
        ZVSoundDocument& document = ZVSoundDocument::openFile(path);
        ASSERT_TRUE(eventually([&] { return document.isReady(); }));
        EXPECT_EQ(document.notice(), notice);

        const auto saveCopy = [&](const QString& copy) {
            inSavePanel([copy = folder.filePath(name + "." + copy)](QFileDialog& panel) {
                panel.selectFile(copy);
                QMetaObject::invokeMethod(&panel, "accept");
            });
            return saveAndWait(document, ZVDocument::SaveOperation::SaveTo);
        };
        AlertAnswerer answerer({localized("Yes"), localized("Yes"), localized("Yes")});
        const auto lastAlertNames = [&] {
            return !answerer.alerts().empty() && answerer.alerts().back().description.contains(loss);
        };
        // A copy in the same format copies the samples as they lie.
        EXPECT_TRUE(saveCopy("copy.wav"));
        EXPECT_TRUE(answerer.alerts().empty());
        for (const char* what : {"-c", "-b", "-e"})
            EXPECT_EQ(outputOf("sox", {"--i", what, folder.filePath(name + ".copy.wav")}),
                      outputOf("sox", {"--i", what, path}));

        EXPECT_TRUE(saveCopy("copy.aif"));
        EXPECT_EQ(answerer.alerts().size(), 1u);
        EXPECT_TRUE(lastAlertNames());

        document.currentTrack()->sound().setSelection({0, 100});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(eventually([&] { return document.undoManager().canUndo(); }));
        EXPECT_TRUE(saveAsInPanel(document, folder.filePath(name + ".edited.wav")));
        EXPECT_EQ(answerer.alerts().size(), 2u);
        EXPECT_TRUE(lastAlertNames());
        EXPECT_EQ(document.notice(), QString());

        // The document's file now holds what it shows: nothing more is lost.
        document.currentTrack()->sound().setSelection({0, 100});
        ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        ASSERT_TRUE(eventually([&] { return document.undoManager().canUndo(); }));
        EXPECT_TRUE(saveAndWait(document, ZVDocument::SaveOperation::Save));
        EXPECT_EQ(answerer.alerts().size(), 2u);
        document.close();
    }
}

} // namespace
