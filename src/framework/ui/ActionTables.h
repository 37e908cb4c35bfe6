#pragma once

#include "framework/ui/Buttons.h"
#include "framework/ui/ZVGenericArrayController.h"

// The lists of the actions palette. A row is an action entry (see ZVInvocationContainer.h).

inline constexpr auto FavMovedRowsType = "MOVED_Action_ROWS_TYPE";
inline constexpr auto FavCopiedRowsType = "COPIED_Action_ROWS_TYPE";

/// Action entries that can be dragged and copied to another list, also one of another running program.
class ZVFavActionsArrayController final : public ZVGenericArrayController {
public:
    explicit ZVFavActionsArrayController(ZVTableView* tableView);

    void setAcceptsDrags(bool accepts) { acceptsDrags_ = accepts; }

    QVariantList selectedEntries() const { return objectsAt(selectedRows()); }
    /// Inserts those of the copied rows that can be performed; false if the data is unreadable.
    bool pasteRows(const QMimeData& data, int row);

    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                      const QModelIndex& parent) override;

private:
    bool acceptsDrags_ = false;
};

/// Actions that are performed with a double click or Return, and can be copied.
class ZVLastActionsTable : public ZVTableView {
    Q_OBJECT

public:
    ZVLastActionsTable();

    ZVFavActionsArrayController& controller() const { return *controller_; }

signals:
    void performRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void copy() const;

    ZVFavActionsArrayController* controller_;
};

/// The favourites also take drops and pastes, and are renamed with an Alt-click.
class ZVFavouriteActionTable final : public ZVLastActionsTable {
    Q_OBJECT

public:
    ZVFavouriteActionTable();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paste();
};

/// Removes the actions that are dropped on it from the list that they came from. A click does nothing.
class ZVTrashIcon final : public ZVHoverButton {
    Q_OBJECT

public:
    explicit ZVTrashIcon(QWidget* parent = nullptr);

protected:
    bool hitButton(const QPoint&) const override { return false; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
