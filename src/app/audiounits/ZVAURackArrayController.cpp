#include "app/audiounits/ZVAURackArrayController.h"

#include "framework/core/Strings.h"

QVariantMap RackEntry::object() const
{
    return {{effectKey, QVariant::fromValue(effect)},
            {identifierKey, identifier},
            {ZVGenericArrayController::nameKey, name}};
}

RackEntry RackEntry::from(const QVariant& object)
{
    const QVariantMap fields = object.toMap();
    return {fields.value(effectKey).value<RackEffect>(), fields.value(identifierKey).toString(),
            fields.value(ZVGenericArrayController::nameKey).toString()};
}

namespace {

/// The new order is in place already when it is pushed.
class OrderStep final : public QUndoCommand {
public:
    OrderStep(ZVAURackArrayController& rack, QVariantList before, QVariantList after, QStringList moved)
        : QUndoCommand(localized("Reorder Audio Units"))
        , rack_(rack)
        , before_(std::move(before))
        , after_(std::move(after))
        , moved_(std::move(moved))
    {
    }

    void undo() override
    {
        rack_.setObjects(before_);
        rack_.selectNamed(moved_);
    }
    void redo() override
    {
        if (std::exchange(first_, false))
            return;
        rack_.setObjects(after_);
        rack_.selectNamed(moved_);
    }

private:
    ZVAURackArrayController& rack_;
    QVariantList before_;
    QVariantList after_;
    /// The entries that moved stay selected, wherever they are.
    QStringList moved_;
    bool first_ = true;
};

} // namespace

ZVAURackArrayController::ZVAURackArrayController(ZVTableView* tableView)
    : ZVGenericArrayController(tableView, movedRowsType)
{
    connect(&undoStack_, &QUndoStack::indexChanged, this, &ZVAURackArrayController::orderChanged);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                std::vector<RackEntry> leaving;
                for (int row = first; row <= last; ++row)
                    leaving.push_back(RackEntry::from(objects().value(row)));
                undoStack_.clear();
                emit removing(leaving);
            });
}

ZVAURackArrayController::~ZVAURackArrayController()
{
    undoStack_.disconnect(this);
}

std::vector<RackEntry> ZVAURackArrayController::entries() const
{
    std::vector<RackEntry> found;
    for (const QVariant& object : objects())
        found.push_back(RackEntry::from(object));
    return found;
}

std::vector<RackEffect> ZVAURackArrayController::effects() const
{
    std::vector<RackEffect> found;
    for (const RackEntry& entry : entries())
        found.push_back(entry.effect);
    return found;
}

void ZVAURackArrayController::append(RackEntry entry)
{
    undoStack_.clear();
    insertObjects({entry.object()}, rowCount());
}

void ZVAURackArrayController::removeEntries(const Rows& rows)
{
    removeObjects(rows);
}

void ZVAURackArrayController::removeAll()
{
    Rows rows(rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    removeObjects(rows);
}

void ZVAURackArrayController::moveSelection(int step)
{
    const Rows rows = selectedRows();
    if (rows.empty())
        return;
    // The gap before the row above the first, or after the row below the last.
    const int gap = step < 0 ? rows.front() - 1 : rows.back() + 2;
    if (gap < 0 || gap > rowCount())
        return;
    recordOrder([&] { moveObjects(rows, gap); });
}

QVariantMap ZVAURackArrayController::settings() const
{
    QVariantList saved;
    for (const RackEntry& entry : entries()) {
        saved.append(
            QVariantMap{{RackEntry::identifierKey, entry.identifier},
                        {RackEntry::settingsKey, entry.effect ? entry.effect->settings() : QVariantMap()}});
    }
    return {{effectsKey, saved}};
}

QVariant ZVAURackArrayController::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const RackEntry entry = RackEntry::from(objects().value(index.row()));
    return entry.effect ? entry.effect->name() : entry.name;
}

Qt::ItemFlags ZVAURackArrayController::flags(const QModelIndex& index) const
{
    return ZVGenericArrayController::flags(index) & ~Qt::ItemIsEditable;
}

bool ZVAURackArrayController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                           const QModelIndex& parent)
{
    bool dropped = false;
    recordOrder([&] { dropped = ZVGenericArrayController::dropMimeData(data, action, row, column, parent); });
    return dropped;
}

void ZVAURackArrayController::recordOrder(const std::function<void()>& change)
{
    const QVariantList before = objects();
    QStringList selected;
    for (const int row : selectedRows())
        selected << RackEntry::from(before.value(row)).name;
    change();
    if (objects() != before)
        undoStack_.push(new OrderStep(*this, before, objects(), selected));
}

void ZVAURackArrayController::selectNamed(const QStringList& names)
{
    QItemSelection selection;
    for (int row = 0; row < rowCount(); ++row) {
        if (names.contains(RackEntry::from(objects()[row]).name))
            selection.select(index(row), index(row));
    }
    tableView().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

RackRestoration::RackRestoration(qsizetype count)
    : slots_(count)
    , answeredSlots_(count, false)
{
}

void RackRestoration::succeeded(qsizetype slot, RackEntry entry)
{
    if (slot < 0 || slot >= qsizetype(slots_.size()) || answeredSlots_[slot])
        return;
    slots_[slot] = std::move(entry);
    answeredSlots_[slot] = true;
    ++answered_;
}

void RackRestoration::failed(qsizetype slot, QString unitName)
{
    if (slot < 0 || slot >= qsizetype(slots_.size()) || answeredSlots_[slot])
        return;
    failures_.append(std::move(unitName));
    answeredSlots_[slot] = true;
    ++answered_;
}

std::vector<RackEntry> RackRestoration::entries() const
{
    std::vector<RackEntry> found;
    for (const auto& slot : slots_) {
        if (slot)
            found.push_back(*slot);
    }
    return found;
}

std::pair<QString, QString> failedUnitsMessage(const QStringList& names, int channels)
{
    if (names.isEmpty())
        return {};
    const QString joined = names.join(", ");
    const QString message =
        names.size() == 1 ? localized(
            "The Audio Unit %@ could not be applied. It can probably not handle sounds with %d channel(s).",
            joined, channels)
                          : localized("The Audio Units %@ could not be applied. They can probably not handle "
                                      "sounds with %d channel(s).",
                                      joined, channels);
    return {message,
            localized("Try converting the track to %@ first", localized(channels == 1 ? "stereo" : "mono"))};
}
