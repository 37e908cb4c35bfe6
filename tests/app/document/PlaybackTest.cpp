#include "SoundDocumentFixture.h"

namespace {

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

} // namespace
