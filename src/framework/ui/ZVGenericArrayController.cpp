#include "framework/ui/ZVGenericArrayController.h"

#include "framework/core/Strings.h"
#include "platform/system/PropertyList.h"

#include <ranges>

namespace {

ZVGenericArrayController::Rows rowsOf(const auto& indexes)
{
    ZVGenericArrayController::Rows rows;
    for (const auto& index : indexes) {
        if (index.isValid())
            rows.push_back(index.row());
    }
    std::ranges::sort(rows);
    return rows;
}

} // namespace

ZVGenericArrayController::ZVGenericArrayController(ZVTableView* tableView, QString movedRowsType)
    : QAbstractListModel(tableView)
    , tableView_(tableView)
    , movedRowsType_(std::move(movedRowsType))
{
    tableView->setModel(this);
    tableView->setDragDropMode(QAbstractItemView::DragDrop);
    tableView->setDefaultDropAction(Qt::MoveAction);
    connect(tableView, &ZVTableView::clearRequested, this, &ZVGenericArrayController::clear);
}

void ZVGenericArrayController::setObjects(const QVariantList& objects)
{
    beginResetModel();
    objects_ = objects;
    endResetModel();
}

QVariantList ZVGenericArrayController::objectsAt(const Rows& rows) const
{
    QVariantList found;
    for (const int row : rows)
        found << objects_[row];
    return found;
}

ZVGenericArrayController::Rows ZVGenericArrayController::selectedRows() const
{
    return rowsOf(tableView_->selectionModel()->selectedRows());
}

void ZVGenericArrayController::selectRows(int first, int count)
{
    const QModelIndex last = index(first + count - 1);
    tableView_->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    tableView_->selectionModel()->select({index(first), last}, QItemSelectionModel::ClearAndSelect);
}

void ZVGenericArrayController::insertObjects(const QVariantList& objects, int row)
{
    if (objects.isEmpty())
        return;

    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row + int(objects.size()) - 1);
    objects_ = objects_.first(row) + objects + objects_.sliced(row);
    endInsertRows();
    selectRows(row, int(objects.size()));
    emit edited();
}

void ZVGenericArrayController::moveObjects(const Rows& rows, int row)
{
    row = std::clamp(row, 0, rowCount());
    const auto move = [this](int from, int gap) {
        if (!beginMoveRows({}, from, from, {}, gap))
            return;
        objects_.move(from, gap > from ? gap - 1 : gap);
        endMoveRows();
    };

    // From the gap outwards, so that no move shifts a row that is still to be moved.
    int top = row;
    for (auto from = rows.rbegin(); from != rows.rend(); ++from) {
        if (*from < row)
            move(*from, top--);
    }
    int bottom = row;
    for (const int from : rows) {
        if (from >= row)
            move(from, bottom++);
    }
    selectRows(top, bottom - top);
    emit edited();
}

void ZVGenericArrayController::removeObjects(const Rows& rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        beginRemoveRows({}, row, row);
        objects_.removeAt(row);
        endRemoveRows();
    }
    if (!rows.empty())
        emit edited();
}

void ZVGenericArrayController::duplicate()
{
    QVariantList copies = objectsAt(selectedRows());
    for (QVariant& copy : copies) {
        QVariantMap fields = copy.toMap();
        if (fields.contains(nameKey)) {
            fields[nameKey] = fields[nameKey].toString() + localized(" - Copy");
            copy = fields;
        }
    }
    insertObjects(copies, rowCount());
}

void ZVGenericArrayController::clear()
{
    removeObjects(selectedRows());
}

int ZVGenericArrayController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(objects_.size());
}

QVariant ZVGenericArrayController::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return objects_.value(index.row()).toMap().value(nameKey);
}

bool ZVGenericArrayController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || value.toString().trimmed().isEmpty())
        return false;

    QVariantMap fields = objects_[index.row()].toMap();
    fields[nameKey] = value;
    objects_[index.row()] = fields;
    emit dataChanged(index, index);
    emit edited();
    return true;
}

Qt::ItemFlags ZVGenericArrayController::flags(const QModelIndex& index) const
{
    // Only the list itself takes drops, so they fall between rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

Qt::DropActions ZVGenericArrayController::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList ZVGenericArrayController::mimeTypes() const
{
    return {movedRowsType_};
}

QMimeData* ZVGenericArrayController::mimeData(const QModelIndexList& indexes) const
{
    auto* dragged = new DraggedRows;
    dragged->source = const_cast<ZVGenericArrayController*>(this);
    dragged->indexes_ = {indexes.begin(), indexes.end()};
    const Rows rows = dragged->rows();
    dragged->setData(movedRowsType_, serializePropertyList(QVariantList(rows.begin(), rows.end())));
    return dragged;
}

bool ZVGenericArrayController::isOwnDrag(const QMimeData* data) const
{
    const auto* dragged = qobject_cast<const DraggedRows*>(data);
    return dragged && dragged->source == this;
}

bool ZVGenericArrayController::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                               const QModelIndex&) const
{
    return isOwnDrag(data);
}

bool ZVGenericArrayController::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                            const QModelIndex&)
{
    if (!isOwnDrag(data))
        return false;

    // After a move the table asks `removeRows` for the dragged rows, which this model leaves refusing.
    moveObjects(static_cast<const DraggedRows*>(data)->rows(), dropRow(row));
    return true;
}

void ZVPresetsArrayController::duplicate()
{
    ZVGenericArrayController::duplicate();
    if (const Rows rows = selectedRows(); !rows.empty())
        tableView().edit(index(rows.back()));
}

ZVGenericArrayController::Rows DraggedRows::rows() const
{
    return rowsOf(indexes_);
}
