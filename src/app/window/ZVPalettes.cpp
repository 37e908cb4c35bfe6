#include "app/window/ZVPalettes.h"

#include "app/document/Markers.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/MarkerColors.h"
#include "app/views/ValueTransformers.h"
#include "app/views/ZVPlaybackController.h"
#include "app/widgets/ToolButtons.h"
#include "app/window/ToolbarChoice.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr Command toggleNavigator{"toggleNavigator", "Navigator"};
constexpr Command toggleMarkerPalette{"toggleMarkerPalette", "Markers"};
// Under which the palettes keep their places.
constexpr auto navigatorName = "ZVNavigator";
constexpr auto markerPaletteName = "ZVMarkerPalette";
constexpr auto adjustSelectionKey = "ZVMarkerAdjustSelection";
constexpr auto navigatorToolbarKey = "ZVNavigatorToolbar";

// The navigator's items, by the identifiers under which its configuration is kept.
constexpr auto navigationItem = "ZVGenericNavigation";
constexpr auto rewindItem = "ZVFF";
constexpr auto playPauseItem = "ZVGenericPlayPause";
constexpr auto forwardItem = "ZVFR";
constexpr auto playPositionItem = "ZVGenericPlayPos";

const ToolbarChoice& navigatorChoice()
{
    static const ToolbarChoice choice{navigatorToolbarKey,
                                      {navigationItem, playPositionItem},
                                      {{navigationItem, "Playback Control"},
                                       {rewindItem, "Fast Rewind"},
                                       {playPauseItem, "Play / Stop"},
                                       {forwardItem, "Fast Forward"},
                                       {playPositionItem, "Playback Position"}}};
    return choice;
}

template <typename Palette>
void addPaletteItem(const Command& command, const char* name)
{
    ZVKorvaneController::sharedInstance().createMenuItem(
        MenuPlace::Tools, command, [] { Palette::sharedInstance().togglePalette(); },
        [] { return Palette::sharedInstance().validateToggle(); });
    // One that was open at the last quit comes back.
    inMainAfter(0, qApp, [name] {
        if (ZVPaletteDelegate::wasVisible(name))
            Palette::sharedInstance();
    });
}

} // namespace

ZVSoundWindowController* frontSoundWindow()
{
    return qobject_cast<ZVSoundWindowController*>(frontWindow());
}

// Navigator

ZVNavigationPalette& ZVNavigationPalette::sharedInstance()
{
    static auto* palette = new ZVNavigationPalette;
    return *palette;
}

void ZVNavigationPalette::loadPlug()
{
    addPaletteItem<ZVNavigationPalette>(toggleNavigator, navigatorName);
}

ZVNavigationPalette::ZVNavigationPalette()
    : ZVPaletteDelegate(navigatorName, "Navigator")
    , bar_(new QToolBar(this))
    , poll_(new QTimer(this))
{
    bar_->setObjectName(navigatorToolbarKey);
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The person chooses and orders the items from the bar's context menu, and the choice is kept.
    connect(bar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        navigatorChoice().fillMenu(menu, *bar_, at, [this] { rebuild(); });
        menu.exec(bar_->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The palette is as wide as the items chosen.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(bar_);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, [this] { follow(); });
    rebuild();
}

void ZVNavigationPalette::addCommand(const Command& command, const char* toolTip)
{
    QAction* action = createCommandAction(command, this);
    action->setToolTip(localized(toolTip));
    bar_->addAction(action);
    // Held down, winding goes on every tenth of a second.
    if (&command != &command::togglePause)
        if (auto* button = qobject_cast<QToolButton*>(bar_->widgetForAction(action)))
            makeContinuous(*button, 0.1, 0.1);
}

void ZVNavigationPalette::rebuild()
{
    bar_->clear();
    position_ = nullptr;
    const QStringList chosen = navigatorChoice().chosen();
    for (int place = 0; place < chosen.size(); ++place) {
        const QString& item = chosen[place];
        const qsizetype actionsBefore = bar_->actions().size();
        if (item == navigationItem || item == rewindItem)
            addCommand(command::fastRewind, "Moves playback head backwards");
        if (item == navigationItem || item == playPauseItem)
            addCommand(command::togglePause, "Starts playback");
        if (item == navigationItem || item == forwardItem)
            addCommand(command::fastForward, "Moves playback head forward");
        if (item == playPositionItem && !position_) {
            position_ = new QLabel(bar_);
            position_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            position_->setToolTip(localized("Shows the current position of the playback head"));
            position_->setAccessibleName(localized("Playback Position"));
            position_->setAlignment(Qt::AlignCenter);
            position_->setContentsMargins(6, 0, 6, 0);
            bar_->addWidget(position_);
        }
        ToolbarChoice::tag(*bar_, actionsBefore, place);
    }
    follow();
}

void ZVNavigationPalette::follow()
{
    if (!position_)
        return;
    const ZVSoundWindowController* window = frontSoundWindow();
    position_->setText(window ? window->transport().positionText() : QString("--"));
}

void ZVNavigationPalette::showEvent(QShowEvent* event)
{
    poll_->start();
    QWidget::showEvent(event);
}

void ZVNavigationPalette::hideEvent(QHideEvent* event)
{
    poll_->stop();
    QWidget::hideEvent(event);
}

// Markers

ZVMarkerPalette& ZVMarkerPalette::sharedInstance()
{
    static auto* palette = new ZVMarkerPalette;
    return *palette;
}

void ZVMarkerPalette::loadPlug()
{
    addPaletteItem<ZVMarkerPalette>(toggleMarkerPalette, markerPaletteName);
}

ZVMarkerPalette::ZVMarkerPalette()
    : ZVPaletteDelegate(markerPaletteName, "Markers")
    , table_(new QTableWidget(0, 2, this))
    , poll_(new QTimer(this))
{
    table_->setHorizontalHeaderLabels({localized("Name"), localized("Location")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAccessibleName(localized("Markers"));
    auto* plus = new QPushButton("+", this);
    plus->setToolTip(localized("Add Marker"));
    plus->setAccessibleName(localized("Add Marker"));
    auto* minus = new QPushButton("−", this);
    minus->setToolTip(localized("Remove Markers"));
    minus->setAccessibleName(localized("Remove Markers"));
    connect(plus, &QPushButton::clicked, this, [this] { addMarker(); });
    connect(minus, &QPushButton::clicked, this, [this] { removeMarkers(); });
    connect(table_, &QTableWidget::cellChanged, this, [this](int row, int column) { edited(row, column); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this, minus] {
        minus->setEnabled(!selectedMarkers().empty());
        if (!reloading_)
            showSelected();
    });
    minus->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(plus);
    buttons->addWidget(minus);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    resize(280, 320);
    // The window in front can change at any click; a light poll follows it.
    poll_->setInterval(250);
    connect(poll_, &QTimer::timeout, this, [this] { follow(); });
}

void ZVMarkerPalette::follow()
{
    ZVSoundWindowController* front = frontSoundWindow();
    if (!front && window_)
        return;
    if (front == window_)
        return;
    disconnect(changed_);
    if (const QObject* left = window_.data()) {
        if (!chosenIn_.contains(left))
            connect(left, &QObject::destroyed, this, [this, left] { chosenIn_.remove(left); });
        chosenIn_.insert(left, selectedMarkers());
    }
    window_ = front;
    if (front)
        changed_ = connect(&front->document().markers(), &ZVMarkerList::changed, this, [this] { reload(); });
    reload(front ? chosenIn_.value(front) : Markers{});
}

void ZVMarkerPalette::reload(std::optional<Markers> select)
{
    const Markers chosen = select ? *select : selectedMarkers();
    reloading_ = true;
    table_->setRowCount(0);
    countInFrontDocument();
    if (window_) {
        const Markers& markers = window_->document().markers().markers();
        table_->setRowCount(int(markers.size()));
        for (int row = 0; row < int(markers.size()); ++row) {
            const ZVMarker& marker = markers[std::size_t(row)];
            auto* name = new QTableWidgetItem(marker.name);
            // Each row holds its marker, so that an edit finds it however the list was sorted meanwhile.
            name->setData(Qt::UserRole, QVariant::fromValue(marker));
            name->setForeground(markerColor(marker.colorIndex));
            table_->setItem(row, 0, name);
            table_->setItem(
                row, 1,
                new QTableWidgetItem(
                    ZVSelectionTransformer::sharedInstance().transformedValue(marker.position).value_or("")));
            // Selecting again what was selected neither scrolls nor selects in the document.
            if (std::ranges::find(chosen, marker) != chosen.end())
                table_->selectionModel()->select(table_->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    reloading_ = false;
}

void ZVMarkerPalette::countInFrontDocument() const
{
    // Locations are times at the rate and tempo of the document shown.
    ZVSelectionTransformer::sharedInstance().setCurrentTrack(window_ ? window_->document().currentTrack()
                                                                     : nullptr);
}

void ZVMarkerPalette::edited(int row, int column)
{
    if (reloading_ || !window_)
        return;
    const auto marker = table_->item(row, 0)->data(Qt::UserRole).value<ZVMarker>();
    ZVMarker changed = marker;
    const QString text = table_->item(row, column)->text();
    countInFrontDocument();
    if (column == 0) {
        changed.name = text;
    } else if (const auto position = ZVSelectionTransformer::sharedInstance().reverseTransformedValue(text)) {
        changed.position = std::max<Frame>(0, *position);
    }
    // The edited marker stays selected, under its new name or place.
    Markers chosen = selectedMarkers();
    std::ranges::replace(chosen, marker, changed);
    ZVMarkerList& list = window_->document().markers();
    replaceMarker(list, marker, changed);
    reload(chosen);
    // Unchanged or unreadable: the row shows the marker as it is.
    if (changed == marker || column == 1)
        QTimer::singleShot(0, this, [this] { reload(); });
}

void ZVMarkerPalette::addMarker()
{
    if (!window_)
        return;
    const TrackPtr track = window_->document().currentTrack();
    if (!track)
        return;
    ZVMarkerList& list = window_->document().markers();
    const ZVSoundSelection selection = track->sound().selection();
    const ZVMarker made = list.markerAt((selection.start() + selection.end()) / 2 + track->offset());
    list.addMarker(made);
    reload();
    raise();
    // Named at once, in its row.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, 0)->data(Qt::UserRole).value<ZVMarker>() == made) {
            table_->setCurrentCell(row, 0);
            table_->editItem(table_->item(row, 0));
            break;
        }
}

Markers ZVMarkerPalette::selectedMarkers() const
{
    Markers chosen;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        chosen.push_back(table_->item(index.row(), 0)->data(Qt::UserRole).value<ZVMarker>());
    return chosen;
}

void ZVMarkerPalette::showSelected()
{
    const Markers chosen = selectedMarkers();
    if (!window_ || chosen.empty())
        return;
    const auto [low, high] = std::ranges::minmax(chosen, {}, &ZVMarker::position);
    const Frame l = low.position, h = high.position;
    if (defaults().boolForKey(adjustSelectionKey))
        if (const TrackPtr track = window_->document().currentTrack()) {
            // Markers are the document's frames; the selection is the track's.
            const Frame length = track->sound().length();
            track->sound().setSelection({std::clamp<Frame>(l - track->offset(), 0, length),
                                         std::clamp<Frame>(h - track->offset(), 0, length)});
        }
    if (h == l) {
        const Frame halfDisplay = Frame(window_->display()) / 2;
        window_->scrollTo(double(h - halfDisplay));
        return;
    }
    Frame from = Frame(double(l) - 0.2 * double(h - l));
    Frame to = Frame(double(h) + 0.2 * double(h - l));
    if (const Frame width = window_->width(); to - from < width) {
        const Frame widen = (width + from - to) / 2;
        from -= widen;
        to += widen;
    }
    window_->scrollToRange(double(from), double(to));
}

void ZVMarkerPalette::removeMarkers()
{
    if (window_)
        window_->document().markers().removeMarkers(selectedMarkers());
}

void ZVMarkerPalette::showEvent(QShowEvent* event)
{
    poll_->start();
    follow();
    QWidget::showEvent(event);
}

void ZVMarkerPalette::hideEvent(QHideEvent* event)
{
    poll_->stop();
    QWidget::hideEvent(event);
}
