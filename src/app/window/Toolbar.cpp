// The sound window's toolbar, its transport bar, and printing.

#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrollableView.h"
#include "app/widgets/ToolButtons.h"
#include "app/widgets/ZVTapController.h"
#include "app/window/ToolbarChoice.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

constexpr auto toolbarKey = "ZVSoundDocumentToolbar";

/// What a toolbar item that is no command shows.
enum class ToolbarView {
    None,
    PlayPosition,
    Selection,
    SelectionStart,
    SelectionEnd,
    SelectionLength,
    /// Rewind, play and forward side by side.
    PlaybackControl,
    /// Takes up what room is left.
    FlexibleSpace,
};

// The identifiers of the items that the default choice and the playback control name too.
constexpr auto fastRewindItem = "ZVFastRewind";
constexpr auto playPauseItem = "ZVSoundDocumentPlayPause";
constexpr auto fastForwardItem = "ZVFastForward";
constexpr auto recordItem = "ZVSoundDocumentRecord";
constexpr auto wholeSoundItem = "ZVSoundDocumentWholeSound";
constexpr auto infosItem = "ZVSoundDocumentInfos";
constexpr auto fadeInItem = "ZVSoundDocumentFadeIn";
constexpr auto fadeOutItem = "ZVSoundDocumentFadeOut";
constexpr auto playbackControlItem = "ZVPlaybackControl";
constexpr auto flexibleSpaceItem = "ZVFlexibleSpace";
constexpr auto playPositionItem = "ZVSoundDocumentPlayPos";

/// The toolbar's items, by the identifier under which a configuration stores them.
struct ToolbarItem {
    const char* identifier;
    const Command* command;
    ToolbarView view = ToolbarView::None;
    const char* label = nullptr;
    const char* toolTip = nullptr;
    /// Those not offered appear only when a stored choice names them.
    bool offered = true;
};
const ToolbarItem toolbarItems[] = {
    {"ZVSoundDocumentSave", &command::saveDocument, ToolbarView::None, nullptr, "Saves this sound"},
    {"ZVSoundDocumentPrint", &command::printDocument, ToolbarView::None, nullptr, "Prints this sound"},
    {fastRewindItem, &command::fastRewind, ToolbarView::None, nullptr, "Moves playback head backwards"},
    {playPauseItem, &command::togglePause, ToolbarView::None, nullptr, "Starts playback"},
    {fastForwardItem, &command::fastForward, ToolbarView::None, nullptr, "Moves playback head forward"},
    {recordItem, &command::recordSound, ToolbarView::None, nullptr, "Records into the selection"},
    {wholeSoundItem, &command::toggleWholeView, ToolbarView::None, nullptr, "Shows / Hides whole sound"},
    {infosItem, &command::getInfos, ToolbarView::None, nullptr, "Information about this sound"},
    {fadeInItem, &command::fadeIn, ToolbarView::None, nullptr, "Fade In"},
    {fadeOutItem, &command::fadeOut, ToolbarView::None, nullptr, "Fade Out"},
    {"ZVSoundDocumentAddMarker", &command::markSelection, ToolbarView::None, nullptr, "Add Marker"},
    {"ZVBurnDocument", &command::burnDocument, ToolbarView::None, nullptr, "Burn sound to CD"},
    {"ZVAddTrack", &command::newTrack, ToolbarView::None, nullptr, "Adds an empty track", false},
    {"ZVDeleteTrack", &command::deleteTrack, ToolbarView::None, nullptr, "Deletes the current track", false},
    {"ZVSplitTrack", &command::splitTrack, ToolbarView::None, nullptr,
     "Splits a stereo track into mono tracks", false},
    {"ZVToolbarSplitClip", &command::insertGap, ToolbarView::None, nullptr, "Split Clip Description"},
    {"ZVZoomIn", &command::zoomIn, ToolbarView::None, nullptr, "Zooms into the sound display"},
    {"ZVZoomOut", &command::zoomOut, ToolbarView::None, nullptr, "Zooms out from the sound display"},
    {"ZVToolbarSelection", nullptr, ToolbarView::Selection, "Selection",
     "Shows start and end of current selection"},
    {"ZVToolbarSelectionStart", nullptr, ToolbarView::SelectionStart, "Selection start",
     "Shows the start position of the current selection"},
    {"ZVToolbarSelectionEnd", nullptr, ToolbarView::SelectionEnd, "Selection end",
     "Shows the end position of the current selection"},
    {"ZVToolbarSelectionLength", nullptr, ToolbarView::SelectionLength, "Selection length",
     "Shows the length of the current selection"},
    {playbackControlItem, nullptr, ToolbarView::PlaybackControl, "Playback Control", "Playback Control"},
    {flexibleSpaceItem, nullptr, ToolbarView::FlexibleSpace, "Flexible Space", ""},
    {playPositionItem, nullptr, ToolbarView::PlayPosition, "Playback Position",
     "Shows the current position of the playback head"},
};

const ToolbarChoice& toolbarChoice()
{
    static const ToolbarChoice choice = [] {
        ToolbarChoice made{toolbarKey,
                           {wholeSoundItem, fadeInItem, fadeOutItem, flexibleSpaceItem, playbackControlItem,
                            flexibleSpaceItem, playPositionItem, infosItem},
                           {}};
        for (const ToolbarItem& item : toolbarItems)
            if (item.offered)
                made.offered.push_back(
                    {item.identifier, item.command ? QString(item.command->title) : item.label});
        return made;
    }();
    return choice;
}

} // namespace

void ZVSoundWindowController::showPositions()
{
    if (!toolbar_)
        return;
    const TrackPtr track = document_.currentTrack();
    const ZVSoundSelection selection = track ? track->sound().selection() : ZVSoundSelection();
    const auto text = [&](Frame frames) {
        return ZVSoundUnitManager::sharedInstance().stringForLength(frames, document_.rate(),
                                                                    document_.beats());
    };
    for (auto* view : toolbar_->findChildren<QToolButton*>()) {
        switch (ToolbarView(view->property("toolbarView").toInt())) {
        case ToolbarView::None:
        case ToolbarView::PlaybackControl:
        case ToolbarView::FlexibleSpace: break;
        case ToolbarView::PlayPosition: view->setText(transport_->positionText()); break;
        case ToolbarView::Selection:
            view->setText(text(selection.start()) + " – " + text(selection.end()));
            break;
        case ToolbarView::SelectionStart: view->setText(text(selection.start())); break;
        case ToolbarView::SelectionEnd: view->setText(text(selection.end())); break;
        case ToolbarView::SelectionLength: view->setText(text(selection.length())); break;
        }
    }
}

void ZVSoundWindowController::addToolbarCommand(const Command& command, const QString& toolTip)
{
    QAction* action = createCommandAction(command, toolbar_);
    action->setToolTip(toolTip);
    toolbar_->addAction(action);
    // Held down, the play head keeps moving.
    if (&command == &command::fastForward || &command == &command::fastRewind) {
        if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action)))
            makeContinuous(*button, 0.1, 0.1);
    }
}

void ZVSoundWindowController::setupToolbar()
{
    toolbar_ = addToolBar(localized("Toolbar"));
    toolbar_->setObjectName(toolbarKey);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);

    const auto build = [this] {
        toolbar_->clear();
        const QStringList chosen = toolbarChoice().chosen();
        for (int place = 0; place < chosen.size(); ++place) {
            const QString& identifier = chosen[place];
            const qsizetype actionsBefore = toolbar_->actions().size();
            const auto item = std::ranges::find_if(
                toolbarItems, [&](const ToolbarItem& each) { return identifier == each.identifier; });
            if (item == std::end(toolbarItems))
                continue;
            if (item->command) {
                addToolbarCommand(*item->command, localized(item->toolTip));
            } else if (item->view == ToolbarView::PlaybackControl) {
                for (const char* part : {fastRewindItem, playPauseItem, fastForwardItem, recordItem}) {
                    const auto& each = *std::ranges::find_if(toolbarItems, [&](const ToolbarItem& candidate) {
                        return part == QString(candidate.identifier);
                    });
                    addToolbarCommand(*each.command, localized(each.toolTip));
                }
            } else if (item->view == ToolbarView::FlexibleSpace) {
                auto* space = new QWidget(toolbar_);
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                toolbar_->addWidget(space);
            } else {
                auto* view = new QToolButton(toolbar_);
                view->setAutoRaise(true);
                view->setToolTip(localized(item->toolTip));
                view->setAccessibleName(localized(item->label));
                view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                view->setProperty("toolbarView", int(item->view));
                toolbar_->addWidget(view);
                // The play position toggles between the time played and the time left.
                if (item->view == ToolbarView::PlayPosition)
                    connect(view, &QToolButton::clicked, transport_,
                            &ZVPlaybackController::toggleRemainDisplay);
            }
            ToolbarChoice::tag(*toolbar_, actionsBefore, place);
        }
        showPositions();
    };
    build();
    // The person chooses and orders the items from the toolbar's context menu, and the choice is kept.
    connect(toolbar_, &QWidget::customContextMenuRequested, this, [this, build](const QPoint& at) {
        QMenu menu;
        toolbarChoice().fillMenu(menu, *toolbar_, at, build);
        // The transport bar, with the scrubber, is shown and hidden from here.
        menu.addSeparator();
        menu.addAction(transportBar_->toggleViewAction());
        menu.exec(toolbar_->mapToGlobal(at));
    });
}

void ZVSoundWindowController::setupTransportBar()
{
    // What a touch bar would carry: play, the zoom as a slider, and full screen. Hidden at first.
    transportBar_ = new QToolBar(localized("Transport Bar"), this);
    transportBar_->setObjectName("ZVSoundTouchBar");
    addToolBar(Qt::BottomToolBarArea, transportBar_);
    transportBar_->addAction(createCommandAction(command::togglePause, transportBar_));
    zoomSlider_ = new QSlider(Qt::Horizontal, transportBar_);
    zoomSlider_->setRange(int(std::log(zoom::minZoom) * 100), 1200);
    zoomSlider_->setAccessibleName(localized("Zoom"));
    zoomSlider_->setToolTip(localized("Zoom"));
    connect(zoomSlider_, &QSlider::valueChanged, this,
            [this](int value) { setZoomLevel(std::exp(value / 100.0)); });
    transportBar_->addWidget(zoomSlider_);
    transportBar_->addWidget(makeScrubber());
    addTapTempo();
    QAction* full = transportBar_->addAction(localized("Full Screen"));
    full->setCheckable(true);
    connect(full, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    transportBar_->hide();
}

void ZVSoundWindowController::addTapTempo()
{
    // The document's tempo, in which beats are counted: typed in, or tapped on the button.
    auto* tempo = new QDoubleSpinBox(transportBar_);
    // Set when typed in full: each figure on its way would change the document's tempo and rewrite the field.
    tempo->setKeyboardTracking(false);
    tempo->setRange(10, 500);
    tempo->setDecimals(1);
    tempo->setSuffix(" " + localized("BPM"));
    tempo->setAccessibleName(localized("Tempo"));
    tempo->setToolTip(localized("The tempo in which beats are counted"));
    auto* tapButton = new QToolButton(transportBar_);
    tapButton->setText(localized("Tap"));
    tapButton->setAccessibleName(localized("Tap the tempo"));
    tapButton->setToolTip(localized("Click in time with the music; the tempo shows from the fifth click."));
    tapController_->attach(tempo, tapButton);
    const auto showBeats = [this, tempo](double bpm) {
        const QSignalBlocker quiet(tempo);
        tempo->setValue(bpm);
        transport_->setBeats(float(bpm));
        showPositions();
        showDuration();
        ruler_->update();
    };
    showBeats(document_.beats());
    connect(&document_, &ZVSoundDocument::beatsChanged, this, showBeats);
    const auto setBeats = [this](double bpm) {
        if (float(bpm) != float(document_.beats()))
            document_.setBeats(bpm);
    };
    connect(tapController_, &ZVTapController::bpmChanged, this, setBeats);
    connect(tempo, &QDoubleSpinBox::valueChanged, this, setBeats);
    transportBar_->addWidget(tempo);
    transportBar_->addWidget(tapButton);
}

void ZVSoundWindowController::printDocument()
{
    QPrinter printer;
    const DialogOver<QPrintDialog> dialog(&printer, this);
    if (dialog->exec() != QDialog::Accepted || dialog.isGone())
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    const QSize size = tracksView_->size();
    const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
    painter.scale(scale, scale);
    tracksView_->render(&painter);
}
