#include "app/effects/ZVActionsArrayController.h"

#include "platform/system/PropertyList.h"

ZVActionsArrayController::ZVActionsArrayController(ZVTableView* tableView)
    : ZVGenericArrayController(tableView, movedRowsType)
{
}

QStringList ZVActionsArrayController::mimeTypes() const
{
    return ZVGenericArrayController::mimeTypes() << copiedRowsType;
}

QMimeData* ZVActionsArrayController::mimeData(const QModelIndexList& indexes) const
{
    QMimeData* data = ZVGenericArrayController::mimeData(indexes);
    const auto rows = parsePropertyList(data->data(movedRowsType));
    QVariantList objects;
    for (const QVariant& row : rows ? rows->toList() : QVariantList())
        objects << this->objects().value(row.toInt());
    data->setData(copiedRowsType, serializePropertyList(objects));
    return data;
}

std::optional<QVariantList> ZVActionsArrayController::copiedRows(const QMimeData& data)
{
    const auto parsed = parsePropertyList(data.data(copiedRowsType));
    if (!parsed || parsed->typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList rows = parsed->toList();
    // Each row is a dictionary: a step's archive.
    for (const QVariant& row : rows) {
        if (row.typeId() != QMetaType::QVariantMap)
            return {};
    }
    return rows;
}

bool ZVActionsArrayController::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                               int column, const QModelIndex& parent) const
{
    return ZVGenericArrayController::canDropMimeData(data, action, row, column, parent)
           || data->hasFormat(copiedRowsType);
}

bool ZVActionsArrayController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                            const QModelIndex& parent)
{
    if (isOwnDrag(data))
        return ZVGenericArrayController::dropMimeData(data, action, row, column, parent);
    const auto rows = copiedRows(*data);
    if (!rows || rows->isEmpty())
        return false;
    insertObjects(*rows, dropRow(row));
    return true;
}
