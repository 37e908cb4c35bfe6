#include "SoundWindowFixture.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"

#include <QLineEdit>
#include <QPushButton>

TEST_F(SoundWindow, MarkerAndPreviewCommandsWaitForSomethingToActOn)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    const auto enabled = [&](const Command& each) { return validateCommand(each, &window).enabled; };
    document.currentTrack()->sound().setSelection({1000, 20'000});
    EXPECT_FALSE(enabled(command::modifyMarkers));
    EXPECT_FALSE(enabled(command::clearMarkersInSelection));
    EXPECT_TRUE(enabled(command::previewSelectionStart));

    document.markers().addMarker({30'000, "outside", 0});
    EXPECT_FALSE(enabled(command::modifyMarkers));
    EXPECT_FALSE(enabled(command::clearMarkersInSelection));
    document.markers().addMarker({10'000, "inside", 0});
    EXPECT_TRUE(enabled(command::modifyMarkers));
    EXPECT_TRUE(enabled(command::clearMarkersInSelection));

    ASSERT_TRUE(performCommand(command::newMonoTrack, &window));
    EXPECT_FALSE(enabled(command::previewSelectionStart));
    EXPECT_FALSE(enabled(command::previewWithoutSelection));
}

TEST_F(SoundWindow, SteppingThroughMarkersInTheirEditorKeepsWhatWasTyped)
{
    ZVSoundWindowController& window = windowFor(3);
    ZVMarkerList& markers = window.document().markers();
    markers.addMarker({10'000, "first", 0});
    markers.addMarker({50'000, "second", 0});
    window.editMarker(markers.markers().at(0), false);
    ASSERT_TRUE(eventually([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popover = QApplication::activePopupWidget();
    const auto button = [&](const QString& tip) {
        const auto buttons = popover->findChildren<QPushButton*>();
        return *std::ranges::find(buttons, tip, &QPushButton::toolTip);
    };
    QPushButton* previous = button(localized("Previous Marker"));
    QPushButton* next = button(localized("Next Marker"));
    EXPECT_FALSE(previous->isEnabled());
    ASSERT_TRUE(next->isEnabled());

    popover->findChild<QLineEdit*>()->setText("renamed");
    next->click();
    EXPECT_EQ(markers.markers().at(0).name, "renamed");
    EXPECT_EQ(markers.markers().at(1).name, "second");
    EXPECT_EQ(popover->findChild<QLineEdit*>()->text(), "second");
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    popover->close();
}
