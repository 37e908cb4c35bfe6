#include "app/document/Exporting.h"

#include "SoundDocumentFixture.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVGenericModalController.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"

#include <QDir>

namespace {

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

} // namespace
