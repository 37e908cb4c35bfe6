#include "app/window/TrackDrops.h"
#include "app/document/Dragging.h"

#include "support/Testing.h"

namespace {

// Two rows of 100 points, each a header of 20 above its waveform, under an overview that ends at 40.
const std::vector<drops::Row> rows = {
    {{0, 50, 500, 100}, {0, 70, 500, 80}},
    {{0, 150, 500, 100}, {0, 170, 500, 80}},
};

// A frame for every point across.
drops::Target at(QPoint point, const drops::Request& request)
{
    return drops::targetAt(rows, point, 40, request, [](int, QPoint place) { return Frame(place.x()); });
}

} // namespace

TEST(TrackDrops, TheDropTargetFollowsTheRowsAndTheSender)
{
    const ZVSoundSelection selection(100, 200);
    const struct {
        QPoint point;
        drops::Request request;
        int index;
        std::optional<Frame> position;
    } cases[] = {
        // A track from elsewhere: between rows on a header, into a waveform at a frame.
        {{10, 60}, {}, 0, std::nullopt},
        {{10, 160}, {}, 1, std::nullopt},
        {{300, 200}, {}, 1, 300},
        // Above the rows, below them, and over the overview.
        {{10, 45}, {}, 0, std::nullopt},
        {{10, 260}, {}, 2, std::nullopt},
        {{10, 20}, {}, -1, std::nullopt},
        // The first track above the first, the last below the last: nothing.
        {{10, 45}, {.sender = 0}, -1, std::nullopt},
        {{10, 260}, {.sender = 1}, -1, std::nullopt},
        {{10, 260}, {.sender = 0}, 2, std::nullopt},
        // A track over its own waveform stays a track.
        {{300, 200}, {.sender = 1}, 1, std::nullopt},
        // A selection: only into waveforms, never onto itself, its ends included.
        {{150, 100}, {.sender = 0, .selection = selection, .createNew = false}, -1, std::nullopt},
        {{200, 100}, {.sender = 0, .selection = selection, .createNew = false}, -1, std::nullopt},
        {{201, 100}, {.sender = 0, .selection = selection, .createNew = false}, 0, 201},
        {{150, 200}, {.sender = 0, .selection = selection, .createNew = false}, 1, 150},
        {{150, 60}, {.sender = 0, .selection = selection, .createNew = false}, -1, std::nullopt},
    };
    for (const auto& [point, request, index, position] : cases) {
        SCOPED_TRACE(testing::Message() << "at " << point.x() << "," << point.y());
        const drops::Target target = at(point, request);
        EXPECT_EQ(target.index, index) << point.x() << "," << point.y();
        EXPECT_EQ(target.position, position) << point.x() << "," << point.y();
    }
}

TEST(TrackDrops, AMovedSelectionLandsAtTheDropPointAsSeenBefore)
{
    EXPECT_EQ(movedSelection({100, 200}, 500, 100), ZVSoundSelection(400, 500));
    EXPECT_EQ(movedSelection({100, 200}, 50, 100), ZVSoundSelection(50, 150));
    EXPECT_EQ(movedSelection({100, 200, 2}, 500, 100).mask(), 2);
}
