// What the track rows ask of the window for editing by hand, and its marker, preview and crossing commands.

#include "app/document/Markers.h"
#include "app/document/Previews.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/ValueTransformers.h"
#include "app/views/ZVMarkerPopover.h"
#include "app/views/ZVMarkerView.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/widgets/ZVScrollView.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/CMark.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr auto modifyMarkersKey = "ZVModifyMarkers";
constexpr auto selectionToMarkerKey = "ZVSelectionToMarker";
// The keys of the marker that the selection becomes, as last given.
constexpr auto markerNameKey = "markerName";
constexpr auto colorIndexKey = "colorIndex";
/// Past every marker a document can have.
constexpr Frame allMarkersEnd = 0x0FFF000000000000;

/// The settings of "Modify Markers", as the dialog leaves them.
struct MarkerChanges {
    double frequency = 1;
    int frequencyType = 1;
    bool changeName = false;
    bool changeColor = false;
    bool changeLocation = false;
    int colorIndex = 0;
    QString name;
};

std::optional<MarkerChanges> askMarkerChanges(QWidget* window)
{
    const QVariantMap stored = defaults().value(modifyMarkersKey).toMap();
    const DialogOver<QDialog> dialog(window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(localized("Modify Markers"));
    auto* spacing = new QDoubleSpinBox(dialog.get());
    spacing->setRange(0, 1e9);
    spacing->setDecimals(3);
    spacing->setValue(stored.value("markerFrequency", 1.0).toDouble());
    spacing->setAccessibleName(localized("Spacing"));
    auto* type = new QComboBox(dialog.get());
    type->addItems({localized("Frames"), localized("Seconds"), localized("Markers per Second")});
    type->setCurrentIndex(std::clamp(stored.value("markerFrequencyType", 1).toInt(), 0, 2));
    type->setAccessibleName(localized("Spacing Unit"));
    auto* changeLocation = new QCheckBox(localized("Move onto the spacing grid"), dialog.get());
    changeLocation->setChecked(stored.value("changeLocation").toBool());
    auto* changeName = new QCheckBox(localized("Rename:"), dialog.get());
    changeName->setChecked(stored.value("changeName").toBool());
    auto* name = new QLineEdit(stored.value(markerNameKey, localized("Marker 01")).toString(), dialog.get());
    name->setAccessibleName(localized("Name"));
    auto* changeColor = new QCheckBox(localized("Recolor:"), dialog.get());
    changeColor->setChecked(stored.value("changeColor").toBool());
    auto* color = new QComboBox(dialog.get());
    for (int index = 0; index < ZVMarker::colorCount; ++index)
        color->addItem(localized(QString("Marker Color %1").arg(index)));
    color->setCurrentIndex(std::clamp(stored.value(colorIndexKey).toInt(), 0, ZVMarker::colorCount - 1));
    color->setAccessibleName(localized("Color"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* form = new QFormLayout(dialog.get());
    form->addRow(localized("Spacing:"), spacing);
    form->addRow("", type);
    form->addRow("", changeLocation);
    form->addRow(changeName, name);
    form->addRow(changeColor, color);
    form->addRow(buttons);
    if (dialog->exec() != QDialog::Accepted || dialog.isGone())
        return std::nullopt;
    const MarkerChanges changes{spacing->value(),
                                type->currentIndex(),
                                changeName->isChecked(),
                                changeColor->isChecked(),
                                changeLocation->isChecked(),
                                color->currentIndex(),
                                name->text()};
    defaults().setValue(modifyMarkersKey, QVariantMap{{"markerFrequency", changes.frequency},
                                                      {"markerFrequencyType", changes.frequencyType},
                                                      {"changeName", changes.changeName},
                                                      {"changeColor", changes.changeColor},
                                                      {"changeLocation", changes.changeLocation},
                                                      {colorIndexKey, changes.colorIndex},
                                                      {markerNameKey, changes.name}});
    return changes;
}

} // namespace

void ZVSoundWindowController::showPosition(Frame frame, double proportion)
{
    scrollTo(double(frame) - proportion * display());
}

bool ZVSoundWindowController::isPlaying() const
{
    return document_.isPlaying();
}

Frame ZVSoundWindowController::playerPos() const
{
    return transport_->playerPos();
}

void ZVSoundWindowController::playFromCurrent()
{
    document_.playFromCurrent();
}

bool ZVSoundWindowController::isSaving() const
{
    return document_.isSavingNow();
}

bool ZVSoundWindowController::mayEditByHand()
{
    if (document_.mayEditByHand())
        return true;
    ZVErrorPresenter::showMessage(localized("Forbidden operation"),
                                  localized("Please wait until all other tasks have finished."), this);
    return false;
}

void ZVSoundWindowController::setDrawingByHand(bool drawing)
{
    wholeView_->setPaused(drawing);
    if (!drawing)
        wholeView_->update();
    document_.holdPlaybackJumps(drawing);
}

QRect ZVSoundWindowController::flagRect(Frame position) const
{
    const QRect flag = markerStrip_->boundsForLocation(position);
    return {markerStrip_->mapToGlobal(flag.topLeft()), flag.size()};
}

QLayout* ZVSoundWindowController::setupMarkerStrip()
{
    markerStrip_ = new ZVMarkerView(this);
    markerStrip_->setFixedHeight(22);
    markerStrip_->setMarkers(&document_.markers());
    connect(markerStrip_, &ZVMarkerView::editMarkerRequested, this,
            [this](const ZVMarker& marker, bool deleteWhenCancel) { editMarker(marker, deleteWhenCancel); });
    connect(markerStrip_, &ZVMarkerView::markerPlaced, this, [this](const ZVMarker& marker) {
        const TrackPtr track = document_.currentTrack();
        if (!track || !defaults().boolForKey(selectionToMarkerKey, true))
            return;
        // Marker positions are the document's; the caret is the track's.
        const Frame caret = std::clamp<Frame>(marker.position - track->offset(), 0, track->sound().length());
        track->sound().setSelection(ZVSoundSelection::caret(caret, track->sound().selection().mask()));
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, scrollView_->verticalScrollBar()->sizeHint().width(), 0);
    row->addWidget(markerStrip_);
    return row;
}

void ZVSoundWindowController::editMarker(const ZVMarker& marker, bool deleteWhenCancel)
{
    auto dropOnCancel = std::make_shared<bool>(deleteWhenCancel);
    // Its location counts at this document's rate and tempo.
    ZVSelectionTransformer::sharedInstance().setCurrentTrack(document_.currentTrack());
    auto* popover = new ZVMarkerPopover(marker, {}, this);
    popover->setAccessibleName(localized("Edit Marker"));
    auto action = [this, popover, dropOnCancel](const ZVMarker& shown, const ZVMarker& edited,
                                                ZVMarkerPopover::Command command) {
        ZVMarkerList& list = document_.markers();
        switch (command) {
        case ZVMarkerPopover::Confirm: replaceMarker(list, shown, edited); break;
        case ZVMarkerPopover::Delete: replaceMarker(list, shown, std::nullopt); break;
        case ZVMarkerPopover::Cancel:
            if (*dropOnCancel)
                replaceMarker(list, shown, std::nullopt);
            break;
        case ZVMarkerPopover::Previous:
        case ZVMarkerPopover::Next: {
            *dropOnCancel = false;
            const auto other = command == ZVMarkerPopover::Previous ? list.markerBefore(shown.position)
                                                                    : list.markerAfter(shown.position);
            if (!other) {
                QApplication::beep();
                return;
            }
            popover->setMarker(*other);
            popover->setNeighbours(list.markerBefore(other->position).has_value(),
                                   list.markerAfter(other->position).has_value());
            scrollTo(offset_ + double(other->position - shown.position));
            popover->showAt(flagRect(other->position));
            break;
        }
        case ZVMarkerPopover::Closed: break;
        }
    };
    popover->setAction(std::move(action));
    popover->setNeighbours(document_.markers().markerBefore(marker.position).has_value(),
                           document_.markers().markerAfter(marker.position).has_value());
    popover->showAt(flagRect(marker.position));
}

void ZVSoundWindowController::registerMarkerCommands()
{
    handleCommand(
        this, command::markSelection,
        [this] {
            if (const TrackPtr track = document_.currentTrack())
                if (ZVTrackView* row = viewForTrack(track)) {
                    const Markers added = row->soundView()->markSelection();
                    if (added.size() == 1)
                        editMarker(added.front(), true);
                }
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            const bool range = track && !track->sound().selection().isEmpty();
            return CommandState(track != nullptr).titled(localized(range ? "Mark Selection" : "Add Marker"));
        });
    handleCommand(
        this, command::clearMarkersInSelection,
        [this] {
            if (const TrackPtr track = document_.currentTrack()) {
                const ZVSoundSelection selection = track->sound().selection();
                document_.markers().removeMarkersFrom(selection.start() + track->offset(),
                                                      selection.end() + track->offset() + 1);
            }
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            if (!track || track->sound().selection().isEmpty())
                return false;
            const ZVSoundSelection selection = track->sound().selection();
            return !document_.markers()
                        .markersFrom(selection.start() + track->offset(),
                                     selection.end() + track->offset() + 1)
                        .empty();
        });
    handleCommand(
        this, command::clearAllMarkers, [this] { document_.markers().removeMarkersFrom(0, allMarkersEnd); },
        [this] { return document_.markers().count() > 0; });
    handleCommand(
        this, command::modifyMarkers,
        [this] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return;
            const auto changes = askMarkerChanges(this);
            if (!changes)
                return;
            const ZVSoundSelection range = track->selectionForEffect().shiftedBy(track->offset());
            ZVMarkerList& list = document_.markers();
            const Markers old = list.markersFrom(range.start(), range.end() + 1);
            if (old.empty())
                return;
            const double rate = document_.rate();
            double spacing = changes->frequency;
            if (changes->frequencyType == 1)
                spacing *= rate;
            else if (changes->frequencyType == 2 && spacing != 0)
                spacing = rate / spacing;
            MarkPrefs pattern = AnalyzeMarker(changes->name);
            Markers changed;
            for (ZVMarker marker : old) {
                if (changes->changeName) {
                    marker.name = CreateMarker(pattern);
                    ++pattern.value;
                }
                if (changes->changeColor)
                    marker.colorIndex = changes->colorIndex;
                if (changes->changeLocation)
                    marker.position = markerOnGrid(marker.position, spacing, length_);
                changed.push_back(marker);
            }
            list.replaceMarkers(old, changed);
        },
        // Only where there are markers to change: the dialog would otherwise ask for nothing.
        [this] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return false;
            const ZVSoundSelection range = track->selectionForEffect().shiftedBy(track->offset());
            return !document_.markers().markersFrom(range.start(), range.end() + 1).empty();
        });
    const auto preview = [this](std::function<PreviewPlan(const TrackPtr&)> plan) {
        return [this, plan = std::move(plan)] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return;
            // A player of its own, apart from the document's playback; it goes when it has played.
            auto* player = new ZVSoundPlayer(previewSource(track, plan(track)), this);
            connect(player, &DevicePlayer::playingChanged, player, [player](bool playing) {
                if (!playing)
                    player->deleteLater();
            });
            player->start();
        };
    };
    const auto previewPlan = [](bool atEnd) {
        return [atEnd](const TrackPtr& track) {
            return selectionPreview(track->sound().length(), track->sound().data().quality().rate,
                                    track->sound().selection(), atEnd, editPreviewSeconds());
        };
    };
    const auto editPlan = [](bool without) {
        return [without](const TrackPtr& track) {
            return editPreview(track->sound().length(), track->sound().data().quality().rate,
                               track->sound().selection(), without, editPreviewSeconds());
        };
    };
    // An empty sound has nothing to be heard, nor an edge or marker to select towards.
    const auto withSound = [this] {
        const TrackPtr track = document_.currentTrack();
        return track && track->sound().length() > 0;
    };
    handleCommand(this, command::previewSelectionStart, preview(previewPlan(false)), withSound);
    handleCommand(this, command::previewSelectionEnd, preview(previewPlan(true)), withSound);
    handleCommand(this, command::previewWithSelection, preview(editPlan(false)), withSound);
    handleCommand(this, command::previewWithoutSelection, preview(editPlan(true)), withSound);
    const auto toMarker = [this](bool towardsEnd) {
        return [this, towardsEnd] {
            if (const TrackPtr track = document_.currentTrack())
                if (ZVTrackView* row = viewForTrack(track))
                    row->soundView()->selectionToMarker(towardsEnd);
        };
    };
    handleCommand(this, command::extendToPreviousMarker, toMarker(false), withSound);
    handleCommand(this, command::extendToNextMarker, toMarker(true), withSound);
    const auto toClipEdge = [this](bool towardsEnd) {
        return [this, towardsEnd] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return;
            ZVSoundSelection selection = track->sound().selection();
            const ClipLayout clips = track->clips();
            if (towardsEnd)
                selection.setEnd(clips.gapStartAfter(selection.end()));
            else
                selection = {clips.gapEndBefore(selection.start()), selection.end(), selection.mask()};
            track->sound().setSelection(selection);
            showPosition(towardsEnd ? track->sound().length() + track->offset() : track->offset(),
                         towardsEnd ? 0.9 : 0.1);
        };
    };
    handleCommand(this, command::extendSelectionToStart, toClipEdge(false), withSound);
    handleCommand(this, command::extendSelectionToEnd, toClipEdge(true), withSound);
    handleCommand(
        this, command::extendToCrossing,
        [this] {
            if (const TrackPtr track = document_.currentTrack())
                track->sound().setSelection(
                    selectionToCrossings(track->sound().data(), track->sound().selection()));
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            return track && track->sound().length() > 0;
        });
}
