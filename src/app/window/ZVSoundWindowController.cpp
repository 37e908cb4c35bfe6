#include "app/window/ZVSoundWindowController.h"

#include "app/document/TrackStructure.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVMarkerView.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrollableController.h"
#include "app/views/ZVScrollableView.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVScrollView.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "app/widgets/ZVTapController.h"
#include "app/window/ZVBurningController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

/// The levels of what plays, left above right.
QWidget* makeOutputMeters(ZVPlaybackController& transport)
{
    auto* meters = new QWidget;
    auto* layout = new QVBoxLayout(meters);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    ZVSoundLevelIndicator* sides[2];
    for (const auto& [side, name] : {std::pair(0, "Left Output Level"), std::pair(1, "Right Output Level")}) {
        sides[side] = new ZVSoundLevelIndicator;
        sides[side]->setFixedSize(120, 9);
        sides[side]->setAccessibleName(localized(name));
        sides[side]->setToolTip(localized(name));
        layout->addWidget(sides[side]);
    }
    // The transport gives 25 times the peak; a meter reads 25 times its square root, so 0.5 shows -6 dB.
    const auto meterValue = [](float volume) { return 25 * std::sqrt(std::max(0.0f, volume) / 25); };
    QObject::connect(&transport, &ZVPlaybackController::levelsChanged, meters, [=](float left, float right) {
        sides[0]->setValue(meterValue(left));
        sides[1]->setValue(meterValue(right));
    });
    return meters;
}

constexpr auto minSizeView = "ZVMinSizeView";
constexpr auto frameKey = "ZVSoundDocumentFrame";
constexpr auto hideWholeSoundKey = "ZVHideWholeSound";
constexpr int wholeSoundHeight = 70;
constexpr int collapsedHeight = 28;

} // namespace

/// Hands the views' scrolling and zooming to the window, which keeps the one zoom and offset and their
/// limits, and pushes them back into every view that it keeps in step.
class WindowScroller final : public ZVScrollableController {
public:
    explicit WindowScroller(ZVSoundWindowController& window)
        : ZVScrollableController(&window)
        , window_(window)
    {
        setMinZoom(zoom::minZoom);
        setUnusedSpace(float(2 * zoom::marginPoints));
    }

    /// The views count from the left edge of the margin, this controller from the sample area.
    void apply(double offset, double zoom)
    {
        ZVScrollableController::scrollTo(offset + zoom::marginPoints * zoom, zoom);
    }

    void keepInStep(ZVScrollableTarget* view)
    {
        addView(view);
        setOffsetForView(float(zoom::marginPoints), view);
        view->setZoomLevelAndOffset(window_.zoom(), window_.offset());
    }

    double levelFor(double level) override
    {
        return zoom::levelFor(level, window_.document().length(), window_.width());
    }
    void scrollTo(double frame, double level) override
    {
        window_.scrollTo(frame - zoom::marginPoints * levelFor(level), level);
    }
    void scrollToRange(double left, double right) override { window_.scrollToRange(left, right); }
    void setWheelZoomLevel(double level, double pointerX) override
    {
        window_.setWheelZoomLevel(level, pointerX);
    }
    bool wholeViewShown() const override { return window_.wholeViewShown(); }
    void toggleWholeView() override { window_.toggleWholeView(false); }
    double leftPos() const override { return window_.offset(); }
    double rightPos() const override { return window_.offset() + viewWidth(); }
    double viewWidth() const override { return window_.display() + 2 * zoom::marginPoints * window_.zoom(); }

private:
    ZVSoundWindowController& window_;
};

ZVSoundWindowController::ZVSoundWindowController(ZVSoundDocument& document)
    : document_(document)
    , scrollView_(new ZVScrollView)
    , tracksView_(new ZVTrackListView)
    , ruler_(new ZVScaleView)
    , scroller_(new QScrollBar(Qt::Horizontal))
    , scrollable_(new WindowScroller(*this))
    , transport_(new ZVPlaybackController(this))
    , wholeView_(new ZVWholeSoundView)
    , mover_(new ZVMoverView)
    , tapController_(new ZVTapController(this))
{
    // Ruler, then the rows, which scroll up and down, then the one horizontal scroll bar for all.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scrollView_->setWidget(tracksView_);
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollView_->setFrameShape(QFrame::NoFrame);
    auto* rulerRow = new QHBoxLayout;
    rulerRow->setContentsMargins(0, 0, scrollView_->verticalScrollBar()->sizeHint().width(), 0);
    ruler_->setFixedHeight(24);
    rulerRow->addWidget(ruler_);
    wholeView_->setFixedHeight(wholeSoundHeight);
    wholeView_->setController(scrollable_);
    wholeView_->setMarkers(&document.markers());
    wholeView_->setVisible(!defaults().boolForKey(hideWholeSoundKey));
    connect(wholeView_, &ZVWholeSoundView::moveToSelectionRequested, this,
            &ZVSoundWindowController::moveToSelection);
    // Beside the overview, the strip whose grip sets its height.
    mover_->setVisible(!wholeView_->isHidden());
    connect(mover_, &ZVMoverView::resizeTo, this, &ZVSoundWindowController::resizeTo);
    auto* overviewRow = new QHBoxLayout;
    overviewRow->setSpacing(0);
    overviewRow->addWidget(mover_);
    overviewRow->addWidget(wholeView_, 1);
    column->addLayout(overviewRow);
    column->addLayout(rulerRow);
    column->addLayout(setupMarkerStrip());
    column->addWidget(scrollView_, 1);
    column->addWidget(scroller_);
    setCentralWidget(content);
    setAcceptDrops(true);
    scroller_->setAccessibleName(localized("Scroll"));

    scrollable_->setScroller(scroller_);
    scrollable_->setContentWidget(scrollView_->viewport());
    // The wheel zooms with Ctrl, or without it where the setting says so; a pinch zooms.
    connect(scrollView_, &ZVScrollView::magnifyWithWheel, scrollable_,
            qOverload<const QWheelEvent&>(&ZVScrollableController::magnifyWithWheel));
    connect(scrollView_, &ZVScrollView::magnifyWithPinch, scrollable_,
            &ZVScrollableController::magnifyWithPinch);
    connect(scrollView_, &ZVScrollView::scrollWheel, scrollable_, &ZVScrollableController::scrollWheel);
    scrollable_->keepInStep(ruler_);
    scrollable_->keepInStep(markerStrip_);
    ruler_->setRate(document.rate());
    transport_->setRate(float(document.rate()));
    transport_->setPlayer(&document.player());
    connect(transport_, &ZVPlaybackController::playerPosChanged, this, [this](Frame frame) {
        ruler_->setPlayHead(frame);
        wholeView_->setPlayHead(frame);
        for (const auto& [track, view] : trackViews_)
            view->setPlayHead(frame);
    });
    connect(&document, &ZVSoundDocument::playRangeChanged, this, [this](Frame from, Frame to, bool loop) {
        transport_->setFirstPos(from);
        transport_->setLastPos(to);
        transport_->setDoLoop(loop);
    });
    connect(transport_, &ZVPlaybackController::positionTextChanged, this,
            &ZVSoundWindowController::showPositions);
    connect(ruler_, &ZVScaleView::playHeadEdited, transport_, &ZVPlaybackController::setPlayerPos);
    const auto editSelection = [this](bool start) {
        return [this, start](Frame frame) {
            if (const TrackPtr track = document_.currentTrack()) {
                ZVSoundSelection selection = track->sound().selection();
                start ? selection.setStart(std::min(frame, selection.end())) : selection.setEnd(frame);
                track->sound().setSelection(selection);
            }
        };
    };
    connect(ruler_, &ZVScaleView::selectionStartEdited, this, editSelection(true));
    connect(ruler_, &ZVScaleView::selectionEndEdited, this, editSelection(false));
    connect(&document, &ZVSoundDocument::currentTrackChanged, this,
            &ZVSoundWindowController::showCurrentTrack);

    durationView_ = new QLabel(this);
    statusBar()->addWidget(durationView_);
    // Times follow the person's unit as soon as it changes.
    connect(&ZVSoundUnitManager::sharedInstance(), &ZVSoundUnitManager::changed, this, [this] {
        showDuration();
        showPositions();
    });
    statusBar()->addPermanentWidget(makeOutputMeters(*transport_));
    qualityView_ = new QLabel(this);
    statusBar()->addPermanentWidget(qualityView_);

    // "{width, height}", without the overview.
    const QStringList stored = defaults().stringForKey(frameKey).remove('{').remove('}').split(',');
    const int storedWidth = stored.value(0).trimmed().toInt();
    // Without a size of its own, nearly the screen's width and two thirds of its height.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1110, 900);
    const QSize size = storedWidth > 100 ? QSize(storedWidth, stored.value(1).trimmed().toInt())
                                         : QSize(screen.width() - 80, screen.height() * 2 / 3);
    resize(size.width(), size.height() + wholeViewSize());
    // A new window steps down and to the right of the one in front, so that both can be seen.
    if (const auto* front = qobject_cast<ZVSoundWindowController*>(QApplication::activeWindow()))
        move(front->pos() + QPoint(24, 24));
    else
        move(screen.topLeft() + QPoint(defaults().intForKey("ZVWindowOffset"), 0));

    for (const TrackPtr& track : document.tracks())
        addTrack(track, int(trackViews_.size()));
    connect(&document, &ZVSoundDocument::trackAdded, this, &ZVSoundWindowController::addTrack);
    connect(&document, &ZVSoundDocument::trackRemoved, this, &ZVSoundWindowController::removeTrack);
    connect(&document, &ZVSoundDocument::trackMoved, this, &ZVSoundWindowController::moveTrackRow);
    connect(&document, &ZVSoundDocument::changed, this, [this] {
        computeLength();
        qualityView_->setText(document_.documentQualityString());
        showDuration();
        ruler_->setRate(document_.rate());
        transport_->setRate(float(document_.rate()));
    });
    connect(&document, &ZVSoundDocument::fitSoundToView, this, &ZVSoundWindowController::fitSoundToView);
    connect(&document, &ZVSoundDocument::showSelection, this, &ZVSoundWindowController::adjustViewFor);
    connect(&document, &ZVSoundDocument::playingChanged, this, [this](bool playing, bool allViews) {
        firstRound_ = true;
        playing ? followTimer_.start() : followTimer_.stop();
        for (const auto& [track, view] : trackViews_)
            view->soundView()->setShowPlay(playing && (allViews || track == document_.currentTrack()));
    });
    defaults().observe({minSizeView}, this, [this] { reshuffleViews(); });

    followTimer_.setInterval(1000 / 30);
    connect(&followTimer_, &QTimer::timeout, this, &ZVSoundWindowController::followPlayback);

    registerCommands();
    setupToolbar();
    setupTransportBar();
    computeLength();
    showCurrentTrack();
}

ZVSoundWindowController::~ZVSoundWindowController() = default;

double ZVSoundWindowController::viewWidth() const
{
    return scrollView_->viewport()->width();
}

double ZVSoundWindowController::display() const
{
    return zoom::display(viewWidth(), zoom_);
}

void ZVSoundWindowController::showDuration()
{
    durationView_->setText(localized("%@ %@", localized("Duration"),
                                     ZVSoundUnitManager::sharedInstance().stringForLength(
                                         document_.length(), document_.rate(), document_.beats())));
}

void ZVSoundWindowController::computeLength()
{
    length_ = document_.length();
    scrollable_->setLength(double(length_));
}

void ZVSoundWindowController::scrollTo(double first, double zoom)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    const double offset = zoom::clampedOffset(first, zoomed, document_.length(), viewWidth());
    if (std::abs(offset - offset_) < 1e-6 && std::abs(zoomed / zoom_ - 1) < 1e-10)
        return;
    offset_ = offset;
    zoom_ = zoomed;
    if (zoomSlider_) {
        const QSignalBlocker quiet(zoomSlider_);
        zoomSlider_->setValue(int(std::log(zoom_) * 100));
    }
    scrollable_->apply(offset_, zoom_);
    computeLength();
    emit soundViewChanged(zoom_, offset_);
}

void ZVSoundWindowController::scrollToRange(double first, double last)
{
    if (last > first && viewWidth() > 0)
        scrollTo(first, std::max(zoom::minZoom, (last - first) / viewWidth()));
}

void ZVSoundWindowController::setZoomLevel(double zoom)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    double anchor = offset_ + display() * 0.5;
    const Frame played = document_.playPosition();
    if (document_.isPlaying() && offset_ < played && played < offset_ + display()) {
        anchor = double(played);
    } else if (const TrackPtr track = document_.currentTrack()) {
        const double middle = double(track->sound().selection().center() + track->offset());
        if (offset_ <= middle && middle <= offset_ + display())
            anchor = middle;
    }
    if (zoom_ > 0)
        scrollTo(anchor - zoomed / zoom_ * (anchor - offset_), zoomed);
}

void ZVSoundWindowController::setWheelZoomLevel(double zoom, double pointerX)
{
    const double zoomed = zoom::levelFor(zoom, document_.length(), width());
    double anchor = zoom_ * pointerX + offset_;
    // With the setting, the wheel zooms about the caret while it is in view.
    if (const TrackPtr track = document_.currentTrack(); track && defaults().boolForKey("ZVZoomInsertion")) {
        const double caret = double(track->sound().selection().center() + track->offset());
        const double at = (caret - offset_) / zoom_;
        if (at > 0 && at < viewWidth()) {
            anchor = caret;
            pointerX = at;
        }
    }
    if (pointerX >= 0 && pointerX < viewWidth() && anchor <= double(document_.length()))
        scrollTo(anchor - pointerX * zoomed, zoomed);
    else
        setZoomLevel(zoomed);
}

void ZVSoundWindowController::fitSoundToView()
{
    const auto whole = zoom::wholeSound(document_.length(), viewWidth());
    scrollTo(whole.offset, whole.zoom);
}

void ZVSoundWindowController::moveToSelection()
{
    const TrackPtr track = document_.currentTrack();
    if (!track)
        return;
    const ZVSoundSelection selection = track->sound().selection();
    const Frame k = track->offset();
    if (double(k + selection.start()) < offset_ + display() && double(k + selection.end()) > offset_)
        return;
    const Frame middle = k + selection.start() + selection.length() / 2;
    scrollTo(std::max(0.0, std::trunc(double(middle) - display() * 0.5)));
}

void ZVSoundWindowController::adjustViewFor(const ZVSoundSelection& selection, Frame offset)
{
    const double start = double(offset + selection.start());
    const bool overlaps = start < offset_ + display() && start + double(selection.length()) > offset_;
    if (display() > double(selection.length())) {
        if (!overlaps)
            scrollTo(start);
    } else {
        jumpTo(selection, offset);
    }
}

void ZVSoundWindowController::jumpTo(const ZVSoundSelection& selection, Frame offset)
{
    const auto view = zoom::toRange(offset + selection.start(), selection.length(), zoom_, viewWidth());
    scrollTo(view.offset, view.zoom);
}

void ZVSoundWindowController::followPlayback()
{
    const Frame now = document_.playPosition();
    if (now == playbackPos_)
        return;
    const Frame before = std::exchange(playbackPos_, now);
    if (!defaults().boolForKey("ZVDisplayFollowsPlayback", true)
        || zoom_ <= defaults().floatForKey("ZVDisplayFollowsZoom", 0))
        return;
    const zoom::Follow view{offset_,
                            display(),
                            document_.length(),
                            zoom_,
                            defaults().boolForKey("ZVContinuousScrolling"),
                            document_.loopPlayback()};
    if (const auto target = zoom::followPlayback(view, before, now, std::exchange(firstRound_, false)))
        scrollTo(*target);
}

// Rows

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
    delete row;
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
    const int minimum = std::max(collapsedHeight, defaults().intForKey(minSizeView, 100));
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

void ZVSoundWindowController::performTrackCommand(TrackCommand command, const TrackPtr& track)
{
    // The row has made the track current.
    switch (command) {
    case TrackCommand::Delete:
        if (mayEditByHand())
            document_.removeTrack(track);
        return;
    case TrackCommand::Split: return splitTrack(document_, track);
    case TrackCommand::Export: return exportCurrentTrack();
    case TrackCommand::ConvertToMono: return convertTrackChannels(document_, track, false);
    case TrackCommand::ConvertToStereo: return convertTrackChannels(document_, track, true);
    case TrackCommand::Merge: return mergeTrack(document_, track);
    case TrackCommand::ApplyEnvelope: return document_.applyEnvelopes();
    case TrackCommand::ClearEnvelope:
        if (mayEditByHand())
            document_.clearEnvelopes();
        return;
    case TrackCommand::Characteristics: performCommand(command::characteristics, this); return;
    }
}

void ZVSoundWindowController::registerTrackCommands()
{
    // What the rows' track menus do, for the current track.
    const std::pair<const Command*, TrackCommand> rowCommands[] = {
        {&command::splitTrack, TrackCommand::Split},
        {&command::mergeTrack, TrackCommand::Merge},
        {&command::convertToMono, TrackCommand::ConvertToMono},
        {&command::convertToStereo, TrackCommand::ConvertToStereo},
    };
    for (const auto& [each, trackCommand] : rowCommands) {
        const TrackCommand rowCommand = trackCommand; // clang 14 cannot capture a structured binding
        handleCommand(
            this, *each,
            [this, rowCommand] {
                if (const TrackPtr track = document_.currentTrack())
                    performTrackCommand(rowCommand, track);
            },
            [this, rowCommand] {
                const TrackPtr track = document_.currentTrack();
                if (!track)
                    return CommandState(false);
                const TrackCommandState state = trackCommandState(rowCommand, track, *this);
                // The merge names the neighbour it would take.
                return rowCommand == TrackCommand::Merge ? CommandState(state.enabled).titled(state.title)
                                                         : CommandState(state.enabled);
            });
    }
    const std::pair<const Command*, int> newTracks[] = {
        {&command::newTrack, 0}, {&command::newMonoTrack, 1}, {&command::newStereoTrack, 2}};
    for (const auto& newTrack : newTracks)
        handleCommand(this, *newTrack.first,
                      [this, channels = newTrack.second] { addEmptyTrack(document_, channels); });
}

std::optional<std::pair<TrackPtr, bool>> ZVSoundWindowController::mergingTrackFor(const TrackPtr& track) const
{
    const Tracks& tracks = document_.tracks();
    const auto found = std::ranges::find(tracks, track);
    if (found == tracks.end())
        return std::nullopt;
    const auto partner = mergePartner(tracks, std::size_t(found - tracks.begin()));
    if (!partner)
        return std::nullopt;
    return std::pair{tracks[partner->index], partner->before};
}

// Keys

void ZVSoundWindowController::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Alt+1 to Alt+4 keep the zoom; the digit alone brings it back.
    if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        const QString stored = QString("ZVZoomLevel%1").arg(QChar(key));
        if (modifiers == Qt::AltModifier)
            return defaults().setValue(stored, float(zoom_));
        if (modifiers == Qt::NoModifier && defaults().floatForKey(stored) > 0.01)
            return setZoomLevel(defaults().floatForKey(stored));
    }
    const bool playing = document_.isPlaying();
    switch (key) {
    case Qt::Key_Space:
        if (modifiers == Qt::ShiftModifier) {
            playing ? document_.togglePause() : document_.playFromCurrent();
        } else {
            document_.togglePause();
            if (playing && defaults().boolForKey("ZVSpaceBarRewinds"))
                fastRewind();
        }
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (modifiers & Qt::AltModifier)
            return setMagnification(magnification_ + 0.5f);
        return zoomIn();
    case Qt::Key_Minus:
        if (modifiers & Qt::AltModifier)
            return setMagnification(magnification_ - 0.5f);
        return zoomOut();
    case Qt::Key_Up:
        if (playing && transport_->playerSpeed() < 1)
            return transport_->setPlayerSpeed(transport_->playerSpeed() + 0.25f);
        break;
    case Qt::Key_Down:
        if (playing && transport_->playerSpeed() > -1)
            return transport_->setPlayerSpeed(transport_->playerSpeed() - 0.25f);
        break;
    case Qt::Key_Home: return scrollTo(0);
    case Qt::Key_End:
        if (double(length_) > display())
            scrollTo(double(length_) - display());
        return;
    case Qt::Key_PageUp: return scrollBy(0.8 * display() / zoom_);
    case Qt::Key_PageDown: return scrollBy(-0.8 * display() / zoom_);
    default: break;
    }
    // Letters that no view took: hearing the edit, and repairing a selection that is not empty.
    static const struct {
        char letter;
        const Command& command;
        bool needsSelection;
    } letters[] = {
        {'k', command::previewSelectionEnd, false},  {'e', command::previewWithoutSelection, false},
        {'w', command::previewWithSelection, false}, {'r', command::repairSelection, true},
        {'t', command::repairFirstChannel, true},    {'b', command::repairSecondChannel, true},
    };
    if (modifiers == Qt::NoModifier && event->text().size() == 1) {
        const TrackPtr track = document_.currentTrack();
        const bool selected = track && !track->sound().selection().isEmpty();
        for (const auto& each : letters) {
            if (event->text().front() == QChar(each.letter) && (selected || !each.needsSelection)) {
                performCommand(each.command, this);
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool ZVSoundWindowController::focusNextPrevChild(bool next)
{
    // Tab is a transport key here: back to where playing started, and play or stop.
    if (next && !qobject_cast<QLineEdit*>(focusWidget())) {
        if (document_.isPlaying()) {
            document_.togglePause();
            fastRewind();
        } else {
            fastRewind();
            document_.togglePause();
        }
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void ZVSoundWindowController::setMagnification(float magnification)
{
    // The natural logarithm of the factor, which goes from 1 to 64.
    magnification_ = std::clamp(magnification, 0.0f, float(std::log(64.0)));
    defaults().setValue("ZVSoundViewMagnification", magnification_);
    for (const auto& [track, view] : trackViews_) {
        view->soundView()->setMagnification(std::exp(magnification_));
        view->soundView()->update();
    }
}

// The play head

void ZVSoundWindowController::fastForward()
{
    transport_->fastForward();
}

void ZVSoundWindowController::fastRewind()
{
    if (document_.isPlaying())
        return transport_->fastRewind();
    const TrackPtr track = document_.currentTrack();
    const Frame start = track ? track->offset() + track->sound().selection().start() : 0;
    transport_->setPlayerPos(start < transport_->playerPos() ? start : 0);
}

void ZVSoundWindowController::insertionToPlayHead()
{
    const TrackPtr track = document_.currentTrack();
    if (!track)
        return;
    Frame position = transport_->playerPos() - track->offset();
    if (document_.isPlaying())
        position -= Frame(0.06 * track->sound().quality().rate);
    track->sound().setSelection(ZVSoundSelection::caret(position, track->sound().selection().mask()));
}

void ZVSoundWindowController::playHeadToInsertion()
{
    if (const TrackPtr track = document_.currentTrack())
        transport_->setPlayerPos(track->offset() + track->sound().selection().start());
}

void ZVSoundWindowController::wheelEvent(QWheelEvent* event)
{
    // Over the ruler, the markers and the overview the wheel does as over the tracks.
    const QPoint delta = event->angleDelta();
    const bool zooming =
        defaults().boolForKey(setting::canZoomNew) != event->modifiers().testFlag(Qt::ControlModifier);
    if (zooming && std::abs(delta.y()) > std::abs(delta.x())) {
        scrollable_->magnifyWithWheel(
            *event, scrollView_->viewport()->mapFrom(this, event->position().toPoint()).x());
    } else if (delta.x() != 0 || event->modifiers() & Qt::ShiftModifier) {
        scrollable_->scrollWheel(*event);
    } else {
        QMainWindow::wheelEvent(event);
    }
}

void ZVSoundWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The keys go to the current track's waveform, not to a track's name.
    if (ZVTrackView* view = viewForTrack(document_.currentTrack()))
        view->soundView()->setFocus();
}

void ZVSoundWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Without the overview, which each window adds as it is shown or not.
    defaults().setValue(frameKey, QString("{%1, %2}").arg(width()).arg(height() - wholeViewSize()));
    scrollTo(offset_, zoom_);
    computeLength();
}

// Commands, toolbar and printing

void ZVSoundWindowController::registerCommands()
{
    registerMarkerCommands();
    registerMarkerFileCommands();
    auto* burning = new ZVBurningController(document_, this);
    handleCommand(this, command::burnDocument, [burning] { burning->burnDocument(); });
    registerQualityCommand();
    registerFindMaxCommand();
    registerClipCommands();
    registerExportCommands();
    registerTrackCommands();
    const auto withSound = [this] { return document_.length() > 0; };
    handleCommand(
        this, command::zoomIn, [this] { zoomIn(); }, withSound);
    handleCommand(
        this, command::zoomOut, [this] { zoomOut(); }, withSound);
    handleCommand(
        this, command::fitSoundToView, [this] { fitSoundToView(); }, withSound);
    handleCommand(this, command::printDocument, [this] { printDocument(); });
    // Escape ends the editing of a track's name: that track becomes current, and the keys go to its waveform.
    handleCommand(this, command::makeCurrentTrackKey, [this] {
        if (auto* field = qobject_cast<QLineEdit*>(focusWidget())) {
            for (const auto& [track, view] : trackViews_)
                if (view->isAncestorOf(field))
                    document_.setCurrentTrack(track);
        }
        if (ZVTrackView* view = viewForTrack(document_.currentTrack()))
            view->soundView()->setFocus();
    });
    handleCommand(
        this, command::resetVerticalZoom, [this] { setMagnification(0); },
        [this] { return magnification_ > 0; });
    handleCommand(
        this, command::jumpToSelection,
        [this] {
            if (const TrackPtr track = document_.currentTrack())
                jumpTo(track->sound().selection(), track->offset());
        },
        [this] {
            return document_.currentTrack() && !document_.currentTrack()->sound().selection().isEmpty();
        });
    handleCommand(
        this, command::jumpToPlaypos,
        [this] { scrollTo(double(transport_->playerPos()) - std::trunc(display() * 0.5)); }, withSound);
    handleCommand(
        this, command::goFullScreen, [this] { isFullScreen() ? showNormal() : showFullScreen(); },
        [this] { return CommandState(true).checkedIf(isFullScreen()); });
    handleCommand(
        this, command::toggleWholeView, [this] { toggleWholeView(true); },
        [this] {
            // Shown over a sound too short for it, the strip would hold only the notice that says so.
            return CommandState(wholeView_->longEnough() || wholeViewShown())
                .titled(localized(wholeViewShown() ? "Hide Whole Sound" : "Show Whole Sound"));
        });
    // The bar with the scrubber and the tempo, hidden at first.
    handleCommand(
        this, command::toggleTransportBar, [this] { transportBar_->setVisible(transportBar_->isHidden()); },
        [this] {
            return CommandState(true).titled(localized(
                transportBar_ && !transportBar_->isHidden() ? "Hide Transport Bar" : "Show Transport Bar"));
        });
    handleCommand(
        this, command::fastForward, [this] { fastForward(); }, [this] { return document_.isPlaying(); });
    handleCommand(
        this, command::fastRewind, [this] { fastRewind(); }, withSound);
    handleCommand(
        this, command::insertionToPlayHead, [this] { insertionToPlayHead(); }, withSound);
    handleCommand(
        this, command::playHeadToInsertion, [this] { playHeadToInsertion(); }, withSound);
    handleCommand(
        this, command::undo, [this] { document_.undoManager().undo(); },
        [this] {
            const auto& undo = document_.undoManager();
            return CommandState(undo.canUndo()).titled(localized("Undo %@", undo.undoActionName()));
        });
    handleCommand(
        this, command::redo, [this] { document_.undoManager().redo(); },
        [this] {
            const auto& undo = document_.undoManager();
            return CommandState(undo.canRedo()).titled(localized("Redo %@", undo.redoActionName()));
        });
}

bool ZVSoundWindowController::wholeViewShown() const
{
    return !wholeView_->isHidden();
}

int ZVSoundWindowController::wholeViewSize() const
{
    return wholeViewShown() ? wholeView_->height() + 1 : 0;
}

void ZVSoundWindowController::toggleWholeView(bool remember)
{
    const bool show = !wholeViewShown();
    const int change = wholeView_->height();
    wholeView_->setPaused(!show);
    // The tracks keep their height: the window grows or shrinks by the strip, unless it fills the screen.
    const bool keepTracks = !isFullScreen() && !isMaximized();
    wholeView_->setVisible(show);
    mover_->setVisible(show);
    if (keepTracks)
        resize(width(), height() + (show ? change : -change));
    if (remember)
        defaults().setValue(hideWholeSoundKey, !show);
}

void ZVSoundWindowController::resizeTo(int height)
{
    // The window keeps its size: the tracks give or take the room.
    wholeView_->setFixedHeight(height);
}
