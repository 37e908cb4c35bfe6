#include "SoundWindowFixture.h"
#include "app/formats/BuiltInFormats.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

TEST_F(SoundWindow, FindingAndExportingNeedSamples)
{
    ZVSoundWindowController& empty = windowFor(0);
    for (const Command* each :
         {&command::findMax, &command::exportRawData, &command::exportToLibrary, &command::exportAsRingtone})
        EXPECT_FALSE(validateCommand(*each, &empty).enabled) << each->id;
    ZVSoundWindowController& window = windowFor(1);
    EXPECT_EQ(validateCommand(command::findMax, &window).title, localized("Find Next Clipped Sample"));
    window.document().currentTrack()->sound().setSelection({0, 100});
    const CommandState state = validateCommand(command::findMax, &window);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.title, localized("Find Maximum"));
}

TEST_F(SoundWindow, AnExportsPanelWarnsOfWhatThatExportLoses)
{
    // A track goes out alone, the selection mixes every track; markers written to ADTS are lost.
    loadBuiltInFormats();
    const struct {
        const Command* command;
        const char* format;
        bool markers;
        bool warns;
    } cases[] = {
        {&command::exportTrack, "WAVE", false, false},
        {&command::saveSelectionAs, "WAVE", false, true},
        {&command::exportTrack, "AAC (ADTS)", true, true},
        {&command::exportTrack, "AAC (ADTS)", false, false},
    };
    for (const auto& [command, format, markers, warns] : cases) {
        SCOPED_TRACE(testing::Message()
                     << command->id << ", " << format << (markers ? ", with markers" : ""));
        ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(
            Tracks{trackOf({Samples(3000, 0.25f)}), trackOf({Samples(3000, 0.5f)})}));
        document.currentTrack()->sound().setSelection({100, 2000});
        if (markers)
            document.markers().addMarkers({ZVMarker{.position = 500, .name = "A"}});
        QWidget* window = document.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        std::optional<bool> warned;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(
                eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            QFileDialog& panel = *qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto boxes = panel.findChildren<QComboBox*>();
            QComboBox* formats = *std::ranges::find(boxes, localized("Format"), &QComboBox::accessibleName);
            ASSERT_GE(formats->findText(format), 0) << format;
            formats->setCurrentIndex(formats->findText(format));
            emit formats->activated(formats->currentIndex());
            for (const QPushButton* button : panel.findChildren<QPushButton*>())
                if (button->text() == localized("Unfaithful representation"))
                    warned = !button->isHidden();
            panel.reject();
        });
        ASSERT_TRUE(performCommand(*command, window)) << command->id;
        ASSERT_TRUE(warned.has_value()) << command->id;
        EXPECT_EQ(*warned, warns) << command->id << " " << format << (markers ? " with markers" : "");
        document.close();
    }
}
