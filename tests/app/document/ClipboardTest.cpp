#include "app/document/Clipboard.h"

#include "SoundDocumentFixture.h"
#include "app/document/TrackStructure.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/ui/CommandTable.h"

#include <QCheckBox>

namespace {

TEST_F(SoundDocument, PasteOverDucksTheTrackUnderThePastedSound)
{
    // One second of clipboard at any rate lies over one second of the track, ducked all along.
    for (const float rate : {44100.0f, 22050.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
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
            SCOPED_TRACE(testing::Message() << (ducking ? "ducking, " : "not ducking, ") << key);
            auto* field = dialog->findChild<QWidget*>(key);
            ASSERT_NE(field, nullptr) << key;
            EXPECT_EQ(field->isEnabled(), ducking) << key;
        }
    }
    dialog->close();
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
            SCOPED_TRACE(testing::Message() << (smart ? "smart" : "hard") << " edges, "
                                            << (channels == 0 ? "new track" : "new mono track"));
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

} // namespace
