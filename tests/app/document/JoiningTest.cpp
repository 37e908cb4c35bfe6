#include "app/document/Joining.h"

#include "SoundDocumentFixture.h"

namespace {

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

} // namespace
