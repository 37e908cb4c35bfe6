#include "framework/ui/ActionTables.h"

#include "framework/core/Strings.h"
#include "framework/tasks/ZVInvocationContainer.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Log.h"
#include "platform/system/PropertyList.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>

namespace {

constexpr Command renameAction{"renameAction", "Rename"};

const DraggedRows* draggedActions(const QDropEvent& event)
{
    const auto* dragged = qobject_cast<const DraggedRows*>(event.mimeData());
    return dragged && dragged->source && dragged->hasFormat(FavMovedRowsType) ? dragged : nullptr;
}

bool clipboardHasActions()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(FavCopiedRowsType);
}

} // namespace

ZVFavActionsArrayController::ZVFavActionsArrayController(ZVTableView* tableView)
    : ZVGenericArrayController(tableView, FavMovedRowsType)
{
}

bool ZVFavActionsArrayController::pasteRows(const QMimeData& data, int row)
{
    const auto rows = parsePropertyList(data.data(FavCopiedRowsType));
    if (!rows || rows->typeId() != QMetaType::QVariantList) {
        qCInfo(ZVLogger) << "Row unarchiving error: the data is no list of actions";
        return false;
    }
    insertObjects(performableEntries(rows->toList()), row);
    return true;
}

QMimeData* ZVFavActionsArrayController::mimeData(const QModelIndexList& indexes) const
{
    auto* dragged = static_cast<DraggedRows*>(ZVGenericArrayController::mimeData(indexes));
    dragged->setData(FavCopiedRowsType, serializePropertyList(objectsAt(dragged->rows())));
    return dragged;
}

bool ZVFavActionsArrayController::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                                  const QModelIndex&) const
{
    return acceptsDrags_ && data->hasFormat(FavCopiedRowsType);
}

bool ZVFavActionsArrayController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                               int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    return ZVGenericArrayController::dropMimeData(data, action, row, column, parent)
           || pasteRows(*data, dropRow(row));
}

ZVLastActionsTable::ZVLastActionsTable()
    : controller_(new ZVFavActionsArrayController(this))
{
    setEditTriggers(NoEditTriggers);
    connect(this, &QAbstractItemView::doubleClicked, this, &ZVLastActionsTable::performRequested);

    handleCommand(
        this, command::copy, [this] { copy(); }, [this] { return selectionModel()->hasSelection(); });
    // Refused here, or from a palette they would go on to the sound in front.
    for (const Command& refused : {command::paste, renameAction})
        handleCommand(this, refused, {}, [] { return false; });
}

void ZVLastActionsTable::copy() const
{
    auto* data = new QMimeData;
    data->setData(FavCopiedRowsType, serializePropertyList(controller_->selectedEntries()));
    QApplication::clipboard()->setMimeData(data);
}

void ZVLastActionsTable::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->matches(QKeySequence::Copy))
        performCommand(command::copy, this);
    else if (event->matches(QKeySequence::Paste))
        performCommand(command::paste, this);
    else if (isReturn && state() != EditingState)
        emit performRequested();
    else
        ZVTableView::keyPressEvent(event);
}

void ZVLastActionsTable::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu;
    for (const Command& offered : {command::copy, command::paste, renameAction, command::clear})
        addCommand(&menu, offered, this);
    menu.exec(event->globalPos());
}

ZVFavouriteActionTable::ZVFavouriteActionTable()
{
    controller().setAcceptsDrags(true);
    setEditTriggers(EditKeyPressed);

    handleCommand(
        this, command::paste, [this] { paste(); }, clipboardHasActions);
    handleCommand(
        this, renameAction, [this] { edit(currentIndex()); },
        [this] { return selectionModel()->hasSelection(); });
}

void ZVFavouriteActionTable::paste()
{
    const auto rows = controller().selectedRows();
    controller().pasteRows(*QApplication::clipboard()->mimeData(), rows.empty() ? 0 : rows.back());
}

void ZVFavouriteActionTable::mousePressEvent(QMouseEvent* event)
{
    ZVLastActionsTable::mousePressEvent(event);

    const QModelIndex clicked = indexAt(event->pos());
    if (clicked.isValid() && event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        activateWindow();
        edit(clicked);
    }
}

ZVTrashIcon::ZVTrashIcon(QWidget* parent)
    : ZVHoverButton("trash", localized("Drop actions here to delete them"), parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

void ZVTrashIcon::dragEnterEvent(QDragEnterEvent* event)
{
    event->setAccepted(draggedActions(*event));
    setDown(event->isAccepted());
}

void ZVTrashIcon::dragLeaveEvent(QDragLeaveEvent*)
{
    setDown(false);
}

void ZVTrashIcon::dropEvent(QDropEvent* event)
{
    setDown(false);
    if (const DraggedRows* dragged = draggedActions(*event)) {
        dragged->source->removeObjects(dragged->rows());
        event->acceptProposedAction();
    }
}
