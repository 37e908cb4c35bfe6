#include "framework/ui/ZVActionController.h"

#include "framework/core/Strings.h"
#include "framework/ui/ActionTables.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>

namespace {

constexpr auto favoriteActionsKey = "ZVFavoriteActions";
constexpr auto lastActionsVisibleKey = "ZVLastActionsVisible";
constexpr auto importedActionsKey = "ZVImportedV2Actions";
constexpr auto olderEditionDomain = "com.Brindlecor.KorvaneTarn";

constexpr Command togglePaletteCommand{"togglePalette", "Actions"};

constexpr int lastActionsDepth = 5;
constexpr int buttonBandHeight = 38;
constexpr int smallestPaneHeight = 71;

bool hasName(const QVariantList& entries, const QString& name)
{
    return std::ranges::count(entries, name, &ZVActionController::nameOf) > 0;
}

QString uniqueName(const QVariantList& entries, const QString& name)
{
    QString candidate = name;
    for (int number = 1; hasName(entries, candidate); ++number)
        candidate = localized("%@ - %ld", name, number);
    return candidate;
}

void importOldPrefs()
{
    if (defaults().intForKey(importedActionsKey) > 1)
        return;

    const QVariantList current = defaults().value(favoriteActionsKey).toList();
    const QVariantList older = UserDefaults(olderEditionDomain).value(favoriteActionsKey).toList();
    QVariantList merged = current.isEmpty() ? older : current;
    for (const QVariant& old : current.isEmpty() ? QVariantList() : older) {
        // One without a name cannot be told apart from those there are.
        if (old.toMap().contains(ZVGenericArrayController::nameKey)
            && !hasName(current, ZVActionController::nameOf(old)))
            merged << old;
    }
    defaults().setValue(favoriteActionsKey, merged);
    defaults().setValue(importedActionsKey, 2);
}

QWidget* makePane(const QString& title, ZVTableView* table, const QString& placeholder)
{
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    table->setAccessibleName(title);
    table->setPlaceholderText(placeholder);

    auto* pane = new QWidget;
    pane->setMinimumHeight(smallestPaneHeight);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(heading);
    layout->addWidget(table);
    return pane;
}

} // namespace

ZVActionController& ZVActionController::sharedInstance()
{
    // Never destroyed: a widget must not be taken apart after the application object.
    static auto* controller = new ZVActionController;
    return *controller;
}

void ZVActionController::loadPlug()
{
    ZVKorvaneController::sharedInstance().createMenuItem(
        MenuPlace::Tools, togglePaletteCommand, [] { sharedInstance().togglePalette(); },
        [] { return CommandState().checkedIf(sharedInstance().isVisible()); });
    handleCommand(
        qApp, command::lastAction, [] { sharedInstance().lastAction(); },
        [] { return sharedInstance().validateLastAction(); });

    inMainAfter(0, qApp, [] {
        if (defaults().boolForKey(lastActionsVisibleKey))
            sharedInstance().show();
    });
}

ZVActionController::ZVActionController()
    : ZVWindowBackground(buttonBandHeight)
    , table_(new ZVLastActionsTable)
    , favouriteTable_(new ZVFavouriteActionTable)
{
    setWindowFlags(Qt::Tool);
    setWindowTitle(localized("Actions"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    arrange();

    importOldPrefs();
    favouriteTable_->controller().setObjects(
        performableEntries(defaults().value(favoriteActionsKey).toList()));
    connect(&favouriteTable_->controller(), &ZVGenericArrayController::edited, this,
            [this] { defaults().setValue(favoriteActionsKey, favourites()); });

    for (ZVLastActionsTable* table : {table_, favouriteTable_}) {
        connect(table, &ZVLastActionsTable::performRequested, this, [table] {
            if (const QVariantList selected = table->controller().selectedEntries(); !selected.isEmpty())
                guarded([&] { performAction(selected.last()); });
        });
    }
}

void ZVActionController::arrange()
{
    auto* splitView = new QSplitter(Qt::Vertical);
    splitView->addWidget(
        makePane(localized("Last Actions"), table_, localized("The effects that you apply appear here.")));
    splitView->addWidget(
        makePane(localized("Favourites"), favouriteTable_, localized("Drag actions here to keep them.")));
    splitView->setStretchFactor(0, 1);
    splitView->setSizes({170, 180});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(splitView, 1);
    layout->addLayout(makeButtons());
    resize(280, 400);
}

QLayout* ZVActionController::makeButtons()
{
    auto* actionButton = new ZVHoverButton("favourite", localized("Add to Favourites"));
    connect(actionButton, &QAbstractButton::clicked, this, &ZVActionController::addFavourite);
    auto* clearButton = new ZVWhiteButton(localized("Clear Last Actions"));
    connect(clearButton, &QAbstractButton::clicked, this, &ZVActionController::clearLastActions);

    const auto enableButtons = [=, this] {
        actionButton->setEnabled(table_->selectionModel()->hasSelection());
        clearButton->setEnabled(!actions().isEmpty());
    };
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, actionButton, enableButtons);
    connect(&table_->controller(), &ZVGenericArrayController::edited, actionButton, enableButtons);
    enableButtons();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    row->addStrut(buttonBandHeight);
    row->addWidget(actionButton);
    row->addStretch();
    row->addWidget(clearButton);
    row->addStretch();
    row->addWidget(new ZVTrashIcon);
    return row;
}

void ZVActionController::setAction(const QString& name, const ZVInvocationContainer& invocation)
{
    lastName_ = name;
    invocation_ = invocation;

    ZVFavActionsArrayController& list = table_->controller();
    const auto same = std::ranges::find(actions(), std::optional(invocation), invocationOf);
    if (same != actions().end())
        list.removeObjects({int(same - actions().begin())});

    list.insertObjects({actionEntry(uniqueName(actions(), name), invocation)}, list.rowCount());
    if (list.rowCount() > lastActionsDepth)
        list.removeObjects({0});
}

void ZVActionController::lastAction()
{
    // A copy, since performing an action records it again.
    if (const auto invocation = invocation_; validateLastAction().enabled)
        invocation->invoke();
}

CommandState ZVActionController::validateLastAction() const
{
    return CommandState(!actions().isEmpty() && invocation_->isEnabled()).titled(lastName_);
}

const QVariantList& ZVActionController::actions() const
{
    return table_->controller().objects();
}

const QVariantList& ZVActionController::favourites() const
{
    return favouriteTable_->controller().objects();
}

QString ZVActionController::nameOf(const QVariant& entry)
{
    return entry.toMap().value(ZVGenericArrayController::nameKey).toString();
}

bool ZVActionController::canPerformAction(const QVariant& entry)
{
    const auto invocation = invocationOf(entry);
    return invocation && invocation->isEnabled();
}

void ZVActionController::performAction(const QVariant& entry)
{
    if (canPerformAction(entry))
        invocationOf(entry)->invoke();
}

void ZVActionController::addFavourite()
{
    if (const QVariantList selected = table_->controller().selectedEntries(); !selected.isEmpty())
        favouriteTable_->controller().insertObjects({selected.last()}, int(favourites().size()));
}

void ZVActionController::clearLastActions()
{
    table_->selectAll();
    table_->controller().clear();
}

void ZVActionController::togglePalette()
{
    setVisible(!isVisible());
    defaults().setValue(lastActionsVisibleKey, isVisible());
}

void ZVActionController::closeEvent(QCloseEvent* event)
{
    // Quitting closes the palette too, and must not count as the person's wish.
    if (event->spontaneous())
        defaults().setValue(lastActionsVisibleKey, false);
}
