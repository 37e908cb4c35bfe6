#pragma once

#include "framework/model/TrackEffect.h"
#include "framework/ui/ZVGenericArrayController.h"

#include <QUndoStack>

using RackEffect = std::shared_ptr<TrackEffect>;
Q_DECLARE_METATYPE(RackEffect)

/// One unit of the rack: the live effect, its unit's identifier, and a name unique within the rack.
struct RackEntry {
    static constexpr auto effectKey = "effect";
    static constexpr auto identifierKey = "identifier";
    static constexpr auto settingsKey = "settings";

    RackEffect effect;
    QString identifier;
    QString name;

    QVariantMap object() const;
    static RackEntry from(const QVariant& object);
};

/// The rack's chain, in the order in which the sound goes through it. The person reorders it by dragging
/// or with `moveSelection`, and each new order is a step of `undoStack`. Main thread.
class ZVAURackArrayController final : public ZVGenericArrayController {
    Q_OBJECT

public:
    static constexpr auto movedRowsType = "MOVED_AURack_ROWS_TYPE";
    static constexpr auto effectsKey = "effects";

    explicit ZVAURackArrayController(ZVTableView* tableView);
    /// Its undo steps go quietly: whoever heard of new orders may be gone already.
    ~ZVAURackArrayController() override;

    std::vector<RackEntry> entries() const;
    std::vector<RackEffect> effects() const;
    /// Appends, and selects it. Adding or removing forgets the undo steps of the order.
    void append(RackEntry entry);
    void removeEntries(const Rows& rows);
    void removeAll();

    /// Moves the selected rows one up (-1) or down (+1).
    void moveSelection(int step);
    /// Selects the entries of those names.
    void selectNamed(const QStringList& names);
    QUndoStack& undoStack() { return undoStack_; }

    /// {"effects": [{"identifier", "settings"}]} in table order.
    QVariantMap settings() const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    /// The order changed, by the person or by undo.
    void orderChanged();
    /// These entries are about to leave the rack.
    void removing(const std::vector<RackEntry>& entries);

private:
    void recordOrder(const std::function<void()>& change);

    QUndoStack undoStack_;
};

/// Saved entries in their saved order, whatever the order in which their units come to be ready.
class RackRestoration {
public:
    explicit RackRestoration(qsizetype count);

    void succeeded(qsizetype slot, RackEntry entry);
    void failed(qsizetype slot, QString unitName);
    bool complete() const { return answered_ == qsizetype(slots_.size()); }

    /// Those that worked, in saved order.
    std::vector<RackEntry> entries() const;
    const QStringList& failures() const { return failures_; }

private:
    std::vector<std::optional<RackEntry>> slots_;
    QStringList failures_;
    std::vector<bool> answeredSlots_;
    qsizetype answered_ = 0;
};

/// "The Audio Unit … could not be applied …" for those that failed, with the advice for a sound of that
/// many channels; empty strings when none failed.
std::pair<QString, QString> failedUnitsMessage(const QStringList& names, int channels);
