#pragma once

#include "framework/ui/ZVTableView.h"

#include <QAbstractListModel>
#include <QMimeData>
#include <QPointer>

#include <vector>

/// The rows of a table that the person reorders by dragging, renames, duplicates and deletes.
/// Each row is a QVariantMap, shown by its "name". Main thread.
class ZVGenericArrayController : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr auto nameKey = "name";

    /// Row numbers, ascending.
    using Rows = std::vector<int>;

    /// Becomes the table's model and its child. Dragged rows travel under `movedRowsType`.
    explicit ZVGenericArrayController(ZVTableView* tableView, QString movedRowsType = "MOVED_ROWS_FILES");

    const QVariantList& objects() const { return objects_; }
    /// Replaces all rows, without `edited`.
    void setObjects(const QVariantList& objects);

    Rows selectedRows() const;
    void selectRows(int first, int count = 1);

    /// The new rows become the selection.
    void insertObjects(const QVariantList& objects, int row);
    /// Moves rows into the gap before `row`, and selects them.
    void moveObjects(const Rows& rows, int row);
    void removeObjects(const Rows& rows);

    /// Appends copies of the selected rows.
    virtual void duplicate();
    /// Removes the selected rows.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                      const QModelIndex& parent) override;

signals:
    /// Rows were added, removed, moved or renamed.
    void edited();

protected:
    ZVTableView& tableView() const { return *tableView_; }
    QVariantList objectsAt(const Rows& rows) const;
    bool isOwnDrag(const QMimeData* data) const;
    /// Qt reports a drop below the last row as row -1.
    int dropRow(int row) const { return row < 0 ? rowCount() : row; }

private:
    ZVTableView* tableView_;
    QString movedRowsType_;
    QVariantList objects_;
};

/// A list of presets: the name of a fresh duplicate is ready to be typed over.
class ZVPresetsArrayController final : public ZVGenericArrayController {
public:
    using ZVGenericArrayController::ZVGenericArrayController;

    void duplicate() override;
};

/// Rows on their way out of a table of this program.
class DraggedRows final : public QMimeData {
    Q_OBJECT

public:
    QPointer<ZVGenericArrayController> source;

    /// Where the rows are now: the list may change during a drag.
    ZVGenericArrayController::Rows rows() const;

private:
    friend class ZVGenericArrayController;
    QList<QPersistentModelIndex> indexes_;
};
