#include "framework/tasks/RepeatableAction.h"
#include "framework/ui/ActionTables.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVActionController.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>

using testing::ElementsAre;
using Rows = ZVGenericArrayController::Rows;

namespace {

constexpr RepeatableAction<int> amplify{"class:ZVAmplify", "amplify:"};
constexpr RepeatableAction<> reverse{"object:ZVReverse", "reverseFront"};

QString names(const QVariantList& entries)
{
    QStringList found;
    for (const QVariant& entry : entries)
        found << ZVActionController::nameOf(entry);
    return found.join(',');
}

std::unique_ptr<QMimeData> drag(const ZVGenericArrayController& list, const Rows& rows)
{
    QModelIndexList indexes;
    for (const int row : rows)
        indexes << list.index(row);
    return std::unique_ptr<QMimeData>(list.mimeData(indexes));
}

bool drop(ZVGenericArrayController& list, const std::unique_ptr<QMimeData>& data, int row)
{
    return list.dropMimeData(data.get(), Qt::MoveAction, row, 0, {});
}

QVariantList entriesNamed(const QString& letters)
{
    QVariantList entries;
    for (const QChar letter : letters)
        entries << actionEntry(letter, amplify.with(letter.unicode()));
    return entries;
}

class Actions : public testing::Test {
protected:
    Actions()
    {
        amplify.handle([this](int level) { performed.push_back(level); }, [this] { return hasSound; });
        reverse.handle([] {});
        restart();
    }
    ~Actions() override { defaults().removeAll(); }

    void restart()
    {
        palette = std::make_unique<ZVActionController>();
        const auto tables = palette->findChildren<ZVLastActionsTable*>();
        favourites = palette->findChild<ZVFavouriteActionTable*>();
        last = tables[tables[0] == favourites ? 1 : 0];
    }

    std::unique_ptr<ZVActionController> palette;
    ZVLastActionsTable* last = nullptr;
    ZVLastActionsTable* favourites = nullptr;
    std::vector<int> performed;
    bool hasSound = true;
};

} // namespace

TEST(ReorderableList, DraggedRowsMoveIntoTheGapAndStaySelected)
{
    const struct {
        Rows rows;
        int gap;
        const char* order;
        Rows selected;
    } cases[] = {
        {{0, 1}, 3, "c,a,b,d,e", {1, 2}},
        {{3, 4}, 0, "d,e,a,b,c", {0, 1}},
        {{0, 2, 4}, 2, "b,a,c,e,d", {1, 2, 3}},
        {{1}, 2, "a,b,c,d,e", {1}},
        {{0}, -1, "b,c,d,e,a", {4}},
    };
    ZVTableView table, otherTable;
    ZVGenericArrayController list(&table), other(&otherTable);
    for (const auto& [rows, gap, order, selected] : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << gap << ", " << order);
        list.setObjects(entriesNamed("abcde"));
        EXPECT_FALSE(drop(other, drag(list, rows), 0));
        EXPECT_TRUE(drop(list, drag(list, rows), gap));
        EXPECT_EQ(names(list.objects()), order);
        EXPECT_EQ(list.selectedRows(), selected);
    }
}

TEST(ReorderableList, ADuplicatedPresetIsReadyToBeRenamedAndDeleteRemoves)
{
    ZVTableView table;
    ZVPresetsArrayController list(&table);
    list.setObjects(entriesNamed("ab"));
    list.selectRows(0);
    list.duplicate();
    EXPECT_EQ(names(list.objects()), "a,b,a - Copy");
    ASSERT_TRUE(table.findChild<QLineEdit*>());
    EXPECT_EQ(table.findChild<QLineEdit*>()->selectedText(), "a - Copy");

    list.selectRows(0, 2);
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(names(list.objects()), "a - Copy");
}

TEST_F(Actions, TheLastFiveAreKeptUnderUniqueNames)
{
    for (const int level : {1, 2, 3, 1})
        palette->setAction("Amplify", amplify.with(level));
    EXPECT_EQ(names(palette->actions()), "Amplify - 1,Amplify - 2,Amplify");

    for (const int level : {4, 5, 6})
        palette->setAction(QString::number(level), amplify.with(level));
    EXPECT_EQ(names(palette->actions()), "Amplify - 2,Amplify,4,5,6");
}

TEST_F(Actions, RepeatFollowsTheRecordedAction)
{
    EXPECT_FALSE(palette->validateLastAction().enabled);
    palette->setAction("Amplify", amplify.with(3));
    palette->lastAction();
    hasSound = false;
    EXPECT_FALSE(palette->validateLastAction().enabled);
    palette->lastAction();
    EXPECT_THAT(performed, ElementsAre(3));

    palette->setAction("Reverse", reverse.with());
    EXPECT_TRUE(palette->validateLastAction().enabled);
    EXPECT_EQ(palette->validateLastAction().title, "Reverse");
    palette->clearLastActions();
    EXPECT_FALSE(palette->validateLastAction().enabled);
}

TEST_F(Actions, FavouritesSurviveARestartExceptTheDamaged)
{
    palette->setAction("Amplify", amplify.with(7));
    palette->addFavourite();
    QVariantList stored = defaults().value("ZVFavoriteActions").toList();
    stored << actionEntry("Gone", RepeatableAction<>{"class:Gone", "go"}.with()) << 5 << entriesNamed("z");
    defaults().setValue("ZVFavoriteActions", stored);

    restart();
    EXPECT_EQ(names(palette->favourites()), "Amplify,z");
    // What the next run reads.
    ASSERT_TRUE(defaults().synchronize());
    const QVariantList onDisk = UserDefaults(UserDefaults::ownDomain).value("ZVFavoriteActions").toList();
    EXPECT_EQ(names(performableEntries(onDisk)), "Amplify,z");
    favourites->controller().selectRows(0);
    QTest::keyClick(favourites, Qt::Key_Return);
    EXPECT_THAT(performed, ElementsAre(7));
}

TEST_F(Actions, TheOlderEditionsFavouritesAreTakenOverOnce)
{
    UserDefaults older("com.Brindlecor.KorvaneTarn");
    QVariant unnamed = entriesNamed("u")[0];
    unnamed = QVariantMap{{"invocation", unnamed.toMap()["invocation"]}};
    older.setValue("ZVFavoriteActions", entriesNamed("bc") << unnamed);
    ASSERT_TRUE(older.synchronize());
    defaults().removeAll();
    defaults().setValue("ZVFavoriteActions", entriesNamed("ab"));

    restart();
    EXPECT_EQ(names(palette->favourites()), "a,b,c");
    EXPECT_EQ(defaults().value("ZVFavoriteActions").toList().size(), 3);
    favourites->controller().removeObjects({2});
    restart();
    EXPECT_EQ(names(palette->favourites()), "a,b");
    older.removeAll();
}

TEST_F(Actions, RowsAreDraggedPastedAndTrashed)
{
    favourites->controller().setObjects(entriesNamed("ab"));
    palette->setAction("Reverse", reverse.with());
    EXPECT_FALSE(drop(last->controller(), drag(favourites->controller(), {0}), 0));
    EXPECT_TRUE(drop(favourites->controller(), drag(last->controller(), {0}), 1));
    EXPECT_EQ(names(palette->favourites()), "a,Reverse,b");

    QApplication::clipboard()->setText("no action");
    EXPECT_FALSE(validateCommand(command::paste, favourites).enabled);
    QTest::keyClick(last, Qt::Key_C, Qt::ControlModifier);
    favourites->clearSelection();
    QTest::keyClick(favourites, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(names(palette->favourites()), "Reverse,a,Reverse,b");

    const auto dragged = drag(favourites->controller(), {0, 3});
    QDragEnterEvent enter({}, Qt::MoveAction, dragged.get(), Qt::LeftButton, {});
    QDropEvent release({}, Qt::MoveAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(palette->findChild<ZVTrashIcon*>(), &enter);
    QApplication::sendEvent(palette->findChild<ZVTrashIcon*>(), &release);
    EXPECT_EQ(names(palette->favourites()), "a,Reverse");
    EXPECT_EQ(names(palette->actions()), "Reverse");
}
