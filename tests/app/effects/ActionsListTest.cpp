#include "app/effects/ZVActionsArrayController.h"
#include "platform/system/PropertyList.h"
#include "support/Testing.h"

namespace {

QVariantList stepsNamed(const QString& letters)
{
    QVariantList steps;
    for (const QChar letter : letters)
        steps << QVariantMap{{"name", QString(letter)}, {"ZVSettings", QVariantMap{{"level", 0.5}}}};
    return steps;
}

QString namesIn(const ZVActionsArrayController& list)
{
    QString names;
    for (const QVariant& step : list.objects())
        names += step.toMap().value("name").toString();
    return names;
}

std::unique_ptr<QMimeData> drag(const ZVActionsArrayController& list, const std::vector<int>& rows)
{
    QModelIndexList indexes;
    for (const int row : rows)
        indexes << list.index(row);
    return std::unique_ptr<QMimeData>(list.mimeData(indexes));
}

} // namespace

TEST(ActionsList, RowsMoveWithinTheTableAndAreCopiedFromAnother)
{
    ZVTableView table, other;
    ZVActionsArrayController list(&table), source(&other);
    list.setObjects(stepsNamed("abcd"));
    source.setObjects(stepsNamed("xy"));

    EXPECT_TRUE(list.dropMimeData(drag(list, {0, 1}).get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(namesIn(list), "cabd");
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1, 2}));

    EXPECT_TRUE(list.dropMimeData(drag(source, {1}).get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(namesIn(list), "ycabd");
    EXPECT_EQ(list.objects()[0], source.objects()[1]);
    EXPECT_EQ(namesIn(source), "xy");
}

TEST(ActionsList, RowsThatAreNotStepsAreRefused)
{
    ZVTableView table;
    ZVActionsArrayController list(&table);
    list.setObjects(stepsNamed("ab"));
    for (const QByteArray& bytes : {QByteArray("garbage"), serializePropertyList(QVariantList{1, 2}),
                                    serializePropertyList(QVariantMap{{"name", "a"}})}) {
        SCOPED_TRACE(bytes.toHex().left(32).toStdString());
        QMimeData data;
        data.setData(ZVActionsArrayController::copiedRowsType, bytes);
        EXPECT_FALSE(list.dropMimeData(&data, Qt::CopyAction, 0, 0, {}));
    }
    EXPECT_EQ(namesIn(list), "ab");
}
