// One row per track: made, removed and moved as the document's tracks are, their heights shared out,
// the current one marked, and what the rows ask of their window.

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrollableView.h"
#include "app/views/ZVSoundView.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/window/WindowScroller.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <QBoxLayout>

#include <cmath>

namespace {

constexpr int collapsedHeight = 28;

} // namespace

void ZVSoundWindowController::setupTrackRows()
{
    for (const TrackPtr& track : document_.tracks())
        addTrack(track, int(trackViews_.size()));
    connect(&document_, &ZVSoundDocument::trackAdded, this, &ZVSoundWindowController::addTrack);
    connect(&document_, &ZVSoundDocument::trackRemoved, this, &ZVSoundWindowController::removeTrack);
    connect(&document_, &ZVSoundDocument::trackMoved, this, &ZVSoundWindowController::moveTrackRow);
    defaults().observe({setting::minSizeView}, this, [this] { reshuffleViews(); });
}

void ZVSoundWindowController::addTrack(const TrackPtr& track, int index)
{
    auto* row = new ZVTrackView(track, *this);
    index = std::clamp(index, 0, int(trackViews_.size()));
    trackViews_.insert(trackViews_.begin() + index, {track, row});
    tracksView_->insertTrackView(index, row);
    wholeView_->addTrack(track, index);
    scrollable_->keepInStep(row);
    row->soundView()->setRate(track->sound().quality().rate);
    row->soundView()->setMagnification(std::exp(magnification_));
    connect(row, &ZVTrackView::collapseChanged, this, &ZVSoundWindowController::reshuffleViews);
    connect(row->soundView(), &ZVSoundView::selectionDragEnded, &document_,
            &ZVSoundDocument::adjustPlayerEnd);
    reshuffleViews();
    showCurrentTrack();
}

void ZVSoundWindowController::removeTrack(const TrackPtr& track)
{
    const auto found = std::ranges::find(trackViews_, track, &std::pair<TrackPtr, ZVTrackView*>::first);
    if (found == trackViews_.end())
        return;
    ZVTrackView* row = found->second;
    trackViews_.erase(found);
    scrollable_->removeView(row);
    wholeView_->removeTrack(track);
    tracksView_->removeTrackView(row);
    // The row's own menu, or a menu over its waveform, may be what removed the track, and is still at work.
    row->hide();
    row->deleteLater();
    reshuffleViews();
}

void ZVSoundWindowController::moveTrackRow(const TrackPtr& track, int index)
{
    const auto found = std::ranges::find(trackViews_, track, &std::pair<TrackPtr, ZVTrackView*>::first);
    if (found == trackViews_.end())
        return;
    const auto moved = *found;
    trackViews_.erase(found);
    index = std::clamp(index, 0, int(trackViews_.size()));
    trackViews_.insert(trackViews_.begin() + index, moved);
    tracksView_->removeTrackView(moved.second);
    tracksView_->insertTrackView(index, moved.second);
    wholeView_->moveTrack(track, index);
    reshuffleViews();
}

ZVTrackView* ZVSoundWindowController::viewForTrack(const TrackPtr& track) const
{
    const auto found = std::ranges::find(trackViews_, track, &std::pair<TrackPtr, ZVTrackView*>::first);
    return found == trackViews_.end() ? nullptr : found->second;
}

void ZVSoundWindowController::reshuffleViews()
{
    // The rows that show their waveform share the height equally, none under the minimum; collapsed
    // ones keep to their header; what is left over stays below the last.
    const int minimum = std::max(collapsedHeight, defaults().intForKey(setting::minSizeView, 100));
    auto* column = static_cast<QBoxLayout*>(tracksView_->layout());
    for (int index = 0; index < column->count(); ++index)
        if (!column->itemAt(index)->widget())
            column->setStretch(index, 0);
    for (const auto& [track, view] : trackViews_) {
        const bool collapsed = view->collapsed();
        view->setMinimumHeight(collapsed ? ZVTrackView::headerHeight : minimum);
        view->setMaximumHeight(collapsed ? ZVTrackView::headerHeight : QWIDGETSIZE_MAX);
        view->setSizePolicy(QSizePolicy::Preferred, collapsed ? QSizePolicy::Fixed : QSizePolicy::Expanding);
        column->setStretchFactor(view, collapsed ? 0 : 1);
    }
}

void ZVSoundWindowController::showCurrentTrack()
{
    const TrackPtr current = document_.currentTrack();
    for (const auto& [track, view] : trackViews_) {
        view->setCurrent(track == current);
        view->soundView()->checkSelected();
    }
    ruler_->setCurrentTrack(current);
    disconnect(selectionWatch_);
    if (current) {
        selectionWatch_ = connect(&current->sound(), &ZVSound::selectionChanged, this,
                                  &ZVSoundWindowController::showSelection);
        if (ZVTrackView* view = viewForTrack(current))
            view->soundView()->setFocus();
    }
    showSelection();
}

void ZVSoundWindowController::showSelection()
{
    if (const TrackPtr current = document_.currentTrack()) {
        const ZVSoundSelection selection = current->sound().selection();
        ruler_->setSelection(selection.start(), selection.end());
    }
    showPositions();
    // Stopped, the play head waits where playing the selection would start.
    if (!document_.isPlaying()) {
        const auto [from, to] = document_.playRange();
        transport_->setPlayerPos(from);
        transport_->setFirstPos(from);
        transport_->setLastPos(to);
    }
}

// What the rows ask of the window

Tracks ZVSoundWindowController::tracks() const
{
    return document_.tracks();
}

TrackPtr ZVSoundWindowController::currentTrack() const
{
    return document_.currentTrack();
}

void ZVSoundWindowController::setCurrentTrack(const TrackPtr& track)
{
    document_.setCurrentTrack(track);
}

ZVMarkerList* ZVSoundWindowController::markers() const
{
    return &document_.markers();
}
