#pragma once

#include "framework/ui/ZVGenericArrayController.h"

/// The steps of a batch in a table: dragged within it they move, dragged from another such table they are
/// copied. Each row is a step's archive. Main thread.
class ZVActionsArrayController final : public ZVGenericArrayController {
public:
    static constexpr auto movedRowsType = "MOVED_ROWS_TYPE";
    static constexpr auto copiedRowsType = "COPIED_ROWS_TYPE";

    explicit ZVActionsArrayController(ZVTableView* tableView);

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    /// Refuses rows that are not archives of steps, and changes nothing then.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    /// The archives of steps that the copied rows hold, if that is all they hold.
    static std::optional<QVariantList> copiedRows(const QMimeData& data);
};
