#include "app/recording/RecordCommands.h"
#include "platform/system/UserDefaults.h"

#include "support/Sounds.h"
#include "support/Testing.h"

TEST(RecordKind, AChoiceIsKeptAndAButtonWithoutOneRepeatsIt)
{
    const ScopedSetting none("ZVRecordType", QVariant());
    EXPECT_EQ(recordKindFor(0), RecordKind::Selection);
    const struct {
        int choice;
        RecordKind kind;
        int kept;
    } cases[] = {
        {3, RecordKind::NewFile, 3},
        {0, RecordKind::NewFile, 3},
        {-1, RecordKind::NewFile, 3},
        {2, RecordKind::NewTrack, 2},
        // Only the lower 15 bits choose.
        {0x8003, RecordKind::NewFile, 3},
        // What is no kind records into the selection, and is kept as it is.
        {7, RecordKind::Selection, 7},
        {0, RecordKind::Selection, 7},
        {1, RecordKind::Selection, 1},
    };
    for (const auto& [choice, kind, kept] : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << choice);
        EXPECT_EQ(recordKindFor(choice), kind) << choice;
        EXPECT_EQ(defaults().intForKey("ZVRecordType"), kept) << choice;
    }
}
