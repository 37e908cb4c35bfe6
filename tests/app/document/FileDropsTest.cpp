#include "app/document/FileDrops.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSmartEdits.h"
#include "support/AlertAnswerer.h"

namespace {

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

} // namespace
