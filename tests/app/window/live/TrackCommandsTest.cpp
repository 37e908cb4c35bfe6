#include "SoundWindowFixture.h"
#include "app/views/ZVTrackView.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"

#include <QLineEdit>

TEST_F(SoundWindow, LeavingATrackNameMakesThatTrackCurrent)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    document.addTrack(trackOf({Samples(100)}));
    const TrackPtr first = document.tracks().front();
    ASSERT_NE(document.currentTrack(), first);
    auto* name = window.viewForTrack(first)->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ASSERT_TRUE(eventually([&] { return name->hasFocus(); }));
    // What the application sends the front window before an Escape key.
    ASSERT_TRUE(performCommand(command::makeCurrentTrackKey, &window));
    EXPECT_EQ(document.currentTrack(), first);
    EXPECT_TRUE(window.viewForTrack(first)->soundView()->hasFocus());
}

TEST_F(SoundWindow, TheTrackMenuOffersWhatSuitsTheTrackAndCarriesItOut)
{
    ZVSoundWindowController& window = windowFor(1);
    window.document().addTrack(trackOf({Samples(100), Samples(100)}));
    QMenu* menu = window.viewForTrack(window.document().currentTrack())->trackMenu();
    QTimer::singleShot(0, [menu] {
        ASSERT_TRUE(eventually([menu] { return menu->isVisible(); }));
        QStringList enabled;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled << action->text();
        EXPECT_EQ(enabled, (QStringList{localized("Delete Track"), localized("Split Track"),
                                        localized("Export Track..."), localized("Convert to Mono"),
                                        localized("MergePrevious"), localized("Characteristics...")}));
        menu->close();
    });
    menu->exec(window.mapToGlobal(QPoint(100, 100)));

    window.performTrackCommand(TrackCommand::Split, window.document().currentTrack());
    EXPECT_TRUE(eventually([&] { return window.document().tracks().size() == 3; }));
}

TEST_F(SoundWindow, TheTracksMenuAddsTracksAndActsOnTheCurrentOne)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    const auto enabled = [&](const Command& each) { return validateCommand(each, &window).enabled; };
    EXPECT_FALSE(enabled(command::splitTrack));
    EXPECT_FALSE(enabled(command::mergeTrack));
    EXPECT_TRUE(enabled(command::convertToStereo));
    EXPECT_FALSE(enabled(command::convertToMono));

    ASSERT_TRUE(performCommand(command::newStereoTrack, &window));
    ASSERT_EQ(document.tracks().size(), 2u);
    EXPECT_EQ(document.currentTrack()->sound().quality().channels, 2);
    EXPECT_TRUE(enabled(command::splitTrack));
    EXPECT_TRUE(enabled(command::convertToMono));
    EXPECT_EQ(validateCommand(command::mergeTrack, &window).title, localized("MergePrevious"));
    ASSERT_TRUE(performCommand(command::newMonoTrack, &window));
    EXPECT_EQ(document.currentTrack()->sound().quality().channels, 1);

    ASSERT_TRUE(performCommand(command::convertToStereo, &window));
    EXPECT_TRUE(eventually([&] { return document.currentTrack()->sound().quality().channels == 2; }));
}
