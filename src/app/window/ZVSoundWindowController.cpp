#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrollableView.h"
#include "app/views/ZVTrackView.h"
#include "app/views/ZVWholeSoundView.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVScrollView.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "app/widgets/ZVTapController.h"
#include "app/window/WindowScroller.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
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

constexpr auto frameKey = "ZVSoundDocumentFrame";
constexpr auto hideWholeSoundKey = "ZVHideWholeSound";
constexpr auto windowOffsetKey = "ZVWindowOffset";
constexpr int wholeSoundHeight = 70;

} // namespace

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
    layOutContent();
    connectScrolling();
    connectTransport();
    setupStatusBar();
    placeWindow();
    setupTrackRows();
    followDocument();
    registerCommands();
    setupToolbar();
    setupTransportBar();
    computeLength();
    showCurrentTrack();
}

ZVSoundWindowController::~ZVSoundWindowController() = default;

void ZVSoundWindowController::layOutContent()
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
    wholeView_->setMarkers(&document_.markers());
    connect(wholeView_, &ZVWholeSoundView::moveToSelectionRequested, this,
            &ZVSoundWindowController::moveToSelection);
    // Beside the overview, the strip whose grip sets its height.
    connect(mover_, &ZVMoverView::resizeTo, this, &ZVSoundWindowController::resizeTo);
    auto* overviewRow = new QHBoxLayout;
    overviewRow->setSpacing(0);
    overviewRow->addWidget(mover_);
    overviewRow->addWidget(wholeView_, 1);
    column->addLayout(overviewRow);
    // Only once they are inside the window: shown without a parent, each would open a window of its own.
    wholeView_->setVisible(!defaults().boolForKey(hideWholeSoundKey));
    mover_->setVisible(!wholeView_->isHidden());
    column->addLayout(rulerRow);
    column->addLayout(setupMarkerStrip());
    column->addWidget(scrollView_, 1);
    column->addWidget(scroller_);
    setCentralWidget(content);
    setAcceptDrops(true);
    scroller_->setAccessibleName(localized("Scroll"));
}

void ZVSoundWindowController::connectTransport()
{
    ruler_->setRate(document_.rate());
    transport_->setRate(float(document_.rate()));
    transport_->setPlayer(&document_.player());
    connect(transport_, &ZVPlaybackController::playerPosChanged, this, [this](Frame frame) {
        ruler_->setPlayHead(frame);
        wholeView_->setPlayHead(frame);
        for (const auto& [track, view] : trackViews_)
            view->setPlayHead(frame);
    });
    connect(&document_, &ZVSoundDocument::playRangeChanged, this, [this](Frame from, Frame to, bool loop) {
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
    connect(&document_, &ZVSoundDocument::currentTrackChanged, this,
            &ZVSoundWindowController::showCurrentTrack);
}

void ZVSoundWindowController::setupStatusBar()
{
    durationView_ = new QLabel(this);
    statusBar()->addWidget(durationView_);
    noticeView_ = new QLabel(this);
    noticeView_->setObjectName("notice");
    statusBar()->addWidget(noticeView_, 1);
    const auto showNotice = [this] {
        noticeView_->setText(document_.notice());
        noticeView_->setToolTip(document_.notice());
        noticeView_->setVisible(!document_.notice().isEmpty());
    };
    showNotice();
    connect(&document_, &ZVSoundDocument::noticeChanged, this, showNotice);
    // Times follow the person's unit as soon as it changes.
    connect(&ZVSoundUnitManager::sharedInstance(), &ZVSoundUnitManager::changed, this, [this] {
        showDuration();
        showPositions();
    });
    statusBar()->addPermanentWidget(makeOutputMeters(*transport_));
    qualityView_ = new QLabel(this);
    statusBar()->addPermanentWidget(qualityView_);
}

void ZVSoundWindowController::placeWindow()
{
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
        move(screen.topLeft() + QPoint(defaults().intForKey(windowOffsetKey), 0));
}

void ZVSoundWindowController::followDocument()
{
    connect(&document_, &ZVSoundDocument::changed, this, [this] {
        computeLength();
        qualityView_->setText(document_.documentQualityString());
        showDuration();
        ruler_->setRate(document_.rate());
        transport_->setRate(float(document_.rate()));
    });
    connect(&document_, &ZVSoundDocument::fitSoundToView, this, &ZVSoundWindowController::fitSoundToView);
    connect(&document_, &ZVSoundDocument::showSelection, this, &ZVSoundWindowController::adjustViewFor);
    connect(&document_, &ZVSoundDocument::playingChanged, this, [this](bool playing, bool allViews) {
        firstRound_ = true;
        playing ? followTimer_.start() : followTimer_.stop();
        for (const auto& [track, view] : trackViews_)
            view->soundView()->setShowPlay(playing && (allViews || track == document_.currentTrack()));
    });
    followTimer_.setInterval(1000 / 30);
    connect(&followTimer_, &QTimer::timeout, this, &ZVSoundWindowController::followPlayback);
}

void ZVSoundWindowController::showDuration()
{
    durationView_->setText(localized("%@ %@", localized("Duration"),
                                     ZVSoundUnitManager::sharedInstance().stringForLength(
                                         document_.length(), document_.rate(), document_.beats())));
}

void ZVSoundWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    prepareDrawingBuffer();
    // The keys go to the current track's waveform, not to a track's name.
    if (ZVTrackView* view = viewForTrack(document_.currentTrack()))
        view->soundView()->setFocus();
}

void ZVSoundWindowController::prepareDrawingBuffer()
{
    // The first paint of a new window would also be the first touch of each page of its drawing buffer,
    // a few milliseconds of the kernel's for a large window; here they come with the showing instead,
    // which costs little else. The first paint covers all that this fills.
    QBackingStore* store = backingStore();
    if (!store || store->size() == size())
        return;
    store->resize(size());
    const QRect whole(QPoint(), size());
    store->beginPaint(whole);
    QPainter(store->paintDevice()).fillRect(whole, palette().window());
    store->endPaint();
}

void ZVSoundWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Without the overview, which each window adds as it is shown or not.
    defaults().setValue(frameKey, QString("{%1, %2}").arg(width()).arg(height() - wholeViewSize()));
    scrollTo(offset_, zoom_);
    computeLength();
}

// The overview strip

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
