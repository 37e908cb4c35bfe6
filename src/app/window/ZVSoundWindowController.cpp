#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr auto toolbarKey = "ZVSoundDocumentToolbar";
constexpr auto minSizeView = "ZVMinSizeView";
constexpr auto frameKey = "ZVSoundDocumentFrame";
constexpr int collapsedHeight = 28;

/// The toolbar's items, by the identifier under which a configuration stores them.
struct ToolbarItem {
    const char* identifier;
    const Command* command;
};
const ToolbarItem toolbarItems[] = {
    {"ZVSoundDocumentSave", &command::saveDocument},
    {"ZVSoundDocumentPrint", &command::printDocument},
    {"ZVSoundDocumentPlayPause", &command::togglePause},
    {"ZVZoomIn", &command::zoomIn},
    {"ZVZoomOut", &command::zoomOut},
    {"ZVSoundDocumentPlayPos", nullptr},
};
const QStringList defaultToolbar = {"ZVSoundDocumentPlayPause", "ZVZoomOut", "ZVZoomIn",
                                    "ZVSoundDocumentPlayPos"};

/// Stands for a track until the track views take its place: its name over its length.
class TrackRow final : public QFrame {
public:
    TrackRow(const TrackPtr& track, QWidget* parent)
        : QFrame(parent)
        , track_(track)
    {
        setFrameShape(QFrame::StyledPanel);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(localized("Track"));
    }

private:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const ZVSoundSelection selection = track_->sound().selection();
        painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop,
                         track_->metadataObjects().value(trackKey::name).toString());
        painter.drawText(
            rect().adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignBottom,
            QString("%1 · %2–%3").arg(track_->sound().length()).arg(selection.start()).arg(selection.end()));
    }

    TrackPtr track_;
};

} // namespace

ZVSoundWindowController::ZVSoundWindowController(ZVSoundDocument& document)
    : document_(document)
    , scrollView_(new QScrollArea(this))
    , tracksView_(new QWidget)
    , rows_(new QVBoxLayout(tracksView_))
{
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scrollView_->setWidget(tracksView_);
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(scrollView_);
    qualityView_ = new QLabel(this);
    statusBar()->addPermanentWidget(qualityView_);

    // "{width, height}", without the overview.
    const QStringList stored = defaults().stringForKey(frameKey).remove('{').remove('}').split(',');
    const int storedWidth = stored.value(0).trimmed().toInt();
    resize(storedWidth > 100 ? QSize(storedWidth, stored.value(1).trimmed().toInt()) : QSize(1030, 600));

    for (const TrackPtr& track : document.tracks())
        addTrack(track, int(trackViews_.size()));
    connect(&document, &ZVSoundDocument::trackAdded, this, &ZVSoundWindowController::addTrack);
    connect(&document, &ZVSoundDocument::trackRemoved, this, &ZVSoundWindowController::removeTrack);
    connect(&document, &ZVSoundDocument::trackMoved, this, &ZVSoundWindowController::moveTrackRow);
    connect(&document, &ZVSoundDocument::changed, this, [this] {
        computeLength();
        qualityView_->setText(document_.documentQualityString());
        for (const auto& [track, view] : trackViews_)
            view->update();
    });
    connect(&document, &ZVSoundDocument::fitSoundToView, this, &ZVSoundWindowController::fitSoundToView);
    connect(&document, &ZVSoundDocument::showSelection, this, &ZVSoundWindowController::adjustViewFor);
    connect(&document, &ZVSoundDocument::playingChanged, this, [this](bool playing) {
        firstRound_ = true;
        playing ? followTimer_.start() : followTimer_.stop();
    });
    defaults().observe({minSizeView}, this, [this] { reshuffleViews(); });

    followTimer_.setInterval(1000 / 30);
    connect(&followTimer_, &QTimer::timeout, this, &ZVSoundWindowController::followPlayback);

    registerCommands();
    setupToolbar();
    setupTransportBar();
    computeLength();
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

void ZVSoundWindowController::computeLength()
{
    length_ = document_.length();
    if (playPosView_)
        playPosView_->setText(
            ZVSoundUnitManager::sharedInstance().stringForLength(document_.playPosition(), document_.rate()));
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
    computeLength();
    emit soundViewChanged(zoom_, offset_);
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
    const double anchor = zoom_ * pointerX + offset_;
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
    scrollTo(
        std::max(0.0, std::trunc(double(k + selection.start() + selection.length() / 2) - display() * 0.5)));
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
    if (playPosView_)
        playPosView_->setText(ZVSoundUnitManager::sharedInstance().stringForLength(now, document_.rate()));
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
    auto* row = new TrackRow(track, tracksView_);
    trackViews_.insert(trackViews_.begin() + std::clamp(index, 0, int(trackViews_.size())), {track, row});
    reshuffleViews();
}

void ZVSoundWindowController::removeTrack(const TrackPtr& track)
{
    const auto found = std::ranges::find(trackViews_, track, &std::pair<TrackPtr, QWidget*>::first);
    if (found == trackViews_.end())
        return;
    delete found->second;
    trackViews_.erase(found);
    reshuffleViews();
}

void ZVSoundWindowController::moveTrackRow(const TrackPtr& track, int index)
{
    const auto found = std::ranges::find(trackViews_, track, &std::pair<TrackPtr, QWidget*>::first);
    if (found == trackViews_.end())
        return;
    const auto moved = *found;
    trackViews_.erase(found);
    trackViews_.insert(trackViews_.begin() + std::clamp(index, 0, int(trackViews_.size())), moved);
    reshuffleViews();
}

void ZVSoundWindowController::reshuffleViews()
{
    while (rows_->count() > 0)
        delete rows_->takeAt(0);
    const int minimum = std::max(collapsedHeight, defaults().intForKey(minSizeView, 100));
    for (const auto& [track, view] : trackViews_) {
        // A stored false shows the header alone.
        const QVariant shown = track->metadataObjects().value(trackKey::collapsed);
        const bool collapsed = shown.isValid() && !shown.toBool();
        view->setMinimumHeight(collapsed ? collapsedHeight : minimum);
        view->setMaximumHeight(collapsed ? collapsedHeight : QWIDGETSIZE_MAX);
        rows_->addWidget(view, collapsed ? 0 : 1);
    }
    if (const TrackPtr current = document_.currentTrack()) {
        const auto found = std::ranges::find(trackViews_, current, &std::pair<TrackPtr, QWidget*>::first);
        if (found != trackViews_.end())
            found->second->setFocus();
    }
}

// Keys

void ZVSoundWindowController::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        if (modifiers == Qt::ShiftModifier)
            document_.isPlaying() ? document_.togglePause() : document_.playFromCurrent();
        else
            document_.togglePause();
        return;
    case Qt::Key_Home: return scrollTo(0);
    case Qt::Key_End:
        if (double(length_) > display())
            scrollTo(double(length_) - display());
        return;
    case Qt::Key_PageUp: return scrollBy(0.8 * display() / zoom_);
    case Qt::Key_PageDown: return scrollBy(-0.8 * display() / zoom_);
    case Qt::Key_Plus:
    case Qt::Key_Equal: return zoomIn();
    case Qt::Key_Minus: return zoomOut();
    default: QMainWindow::keyPressEvent(event);
    }
}

bool ZVSoundWindowController::focusNextPrevChild(bool next)
{
    // Tab is a transport key here: it goes back to where playing started, and plays or stops.
    if (next && !qobject_cast<QLineEdit*>(focusWidget())) {
        const bool playing = document_.isPlaying();
        document_.stopSound();
        if (!playing)
            document_.playSound();
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void ZVSoundWindowController::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        const double x = scrollView_->viewport()->mapFrom(this, event->position().toPoint()).x();
        setWheelZoomLevel(zoom_ * std::exp(-delta.y() / 120.0 * 15 / 100), x);
    } else if (delta.x() != 0) {
        scrollBy(delta.x() / 120.0 * 15);
    } else {
        QMainWindow::wheelEvent(event);
    }
}

void ZVSoundWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    defaults().setValue(frameKey, QString("{%1, %2}").arg(width()).arg(height()));
    scrollTo(offset_, zoom_);
    computeLength();
}

// Commands, toolbar and printing

void ZVSoundWindowController::registerCommands()
{
    const auto withSound = [this] { return document_.length() > 0; };
    handleCommand(
        this, command::zoomIn, [this] { zoomIn(); }, withSound);
    handleCommand(
        this, command::zoomOut, [this] { zoomOut(); }, withSound);
    handleCommand(
        this, command::fitSoundToView, [this] { fitSoundToView(); }, withSound);
    handleCommand(this, command::printDocument, [this] { printDocument(); });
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

void ZVSoundWindowController::setupToolbar()
{
    toolbar_ = addToolBar(localized("Toolbar"));
    toolbar_->setObjectName(toolbarKey);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);

    const auto build = [this] {
        toolbar_->clear();
        const QVariant stored = defaults().value(toolbarKey);
        const QStringList chosen = stored.isValid() ? stored.toStringList() : defaultToolbar;
        for (const QString& identifier : chosen) {
            const auto item = std::ranges::find_if(
                toolbarItems, [&](const ToolbarItem& each) { return identifier == each.identifier; });
            if (item == std::end(toolbarItems))
                continue;
            if (item->command) {
                toolbar_->addAction(createCommandAction(*item->command, toolbar_));
            } else {
                playPosView_ = new QLabel(toolbar_);
                playPosView_->setToolTip(localized("Shows the current position of the playback head"));
                playPosView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                toolbar_->addWidget(playPosView_);
            }
        }
        computeLength();
    };
    build();
    // The person chooses the items from the toolbar's context menu, and the choice is kept.
    connect(toolbar_, &QWidget::customContextMenuRequested, this, [this, build](const QPoint& at) {
        QMenu menu;
        const QVariant stored = defaults().value(toolbarKey);
        const QStringList chosen = stored.isValid() ? stored.toStringList() : defaultToolbar;
        for (const ToolbarItem& item : toolbarItems) {
            QAction* entry = menu.addAction(item.command ? localized(item.command->title)
                                                         : localized("Playback Position"));
            entry->setCheckable(true);
            entry->setChecked(chosen.contains(item.identifier));
            connect(entry, &QAction::toggled, this, [=](bool on) {
                QStringList changed = chosen;
                on ? changed.append(item.identifier) : void(changed.removeAll(item.identifier));
                defaults().setValue(toolbarKey, changed);
                build();
            });
        }
        menu.addSeparator();
        connect(menu.addAction(localized("Use Default Set")), &QAction::triggered, this, [=] {
            defaults().remove(toolbarKey);
            build();
        });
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
    QAction* full = transportBar_->addAction(localized("Full Screen"));
    full->setCheckable(true);
    connect(full, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    transportBar_->hide();
}

void ZVSoundWindowController::printDocument()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    const QSize size = tracksView_->size();
    const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
    painter.scale(scale, scale);
    tracksView_->render(&painter);
}
