#include "app/views/ZVTrackView.h"

#include "app/views/TrackDrag.h"
#include "app/widgets/SmallViews.h"
#include "app/widgets/ZVDisplaySlider.h"
#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <cmath>

namespace {

/// Whether the envelopes would change the samples if applied, or have points that clearing would take away.
bool hasEnvelope(const ZVTrack& track, bool toApply)
{
    const Envelopes envelopes = track.envelopes();
    return track.sound().length() > 0 && (toApply ? !envelopes.isNeutral() : !envelopes.isPlain());
}

struct CommandEntry {
    TrackCommand command;
    const char* title;
};

constexpr CommandEntry menuEntries[] = {
    {TrackCommand::Delete, "Delete Track"},
    {TrackCommand::Split, "Split Track"},
    {TrackCommand::Export, "Export Track..."},
    {TrackCommand::ConvertToStereo, "Convert to Stereo"},
    {TrackCommand::Merge, "MergeTrack"},
    {TrackCommand::ApplyEnvelope, "Apply envelope"},
    {TrackCommand::ClearEnvelope, "Clear Envelope"},
    {TrackCommand::Characteristics, "Characteristics..."},
};

std::vector<std::function<void(ZVTrackView&)>>& decorations()
{
    static std::vector<std::function<void(ZVTrackView&)>> all;
    return all;
}

} // namespace

namespace {

TrackCommandState stateWhileFree(TrackCommand command, const TrackPtr& track, const TrackViewHost& host)
{
    const int channels = track->sound().quality().channels;
    switch (command) {
    case TrackCommand::Delete: return {localized("Delete Track"), host.tracks().size() > 1};
    case TrackCommand::Split: return {localized("Split Track"), channels > 1};
    case TrackCommand::Export: return {localized("Export Track..."), track->sound().length() > 0};
    case TrackCommand::ConvertToMono: return {localized("Convert to Mono"), channels == 2};
    case TrackCommand::ConvertToStereo: return {localized("Convert to Stereo"), channels == 1};
    case TrackCommand::Merge:
        if (const auto partner = host.mergingTrackFor(track))
            return {localized(partner->second ? "MergePrevious" : "MergeNext"), true};
        return {localized("MergeTrack"), false};
    case TrackCommand::ApplyEnvelope: return {localized("Apply envelope"), hasEnvelope(*track, true)};
    case TrackCommand::ClearEnvelope: return {localized("Clear Envelope"), hasEnvelope(*track, false)};
    case TrackCommand::Characteristics: return {localized("Characteristics..."), true};
    }
    return {};
}

} // namespace

TrackCommandState trackCommandState(TrackCommand command, const TrackPtr& track, const TrackViewHost& host)
{
    TrackCommandState state = stateWhileFree(command, track, host);
    state.enabled = state.enabled && !host.isSaving();
    return state;
}

QString volumeText(double gain)
{
    if (gain <= 0)
        return QStringLiteral("-∞ dB");
    return QString::asprintf("%0.1f dB", 20 * std::log10(gain));
}

ZVTrackView::ZVTrackView(TrackPtr track, TrackViewHost& host, QWidget* parent)
    : QWidget(parent)
    , track_(std::move(track))
    , host_(host)
    , header_(new ZVTrackBackgroundView(this))
    , disclosure_(new QToolButton(header_))
    , name_(new QLineEdit(header_))
    , mute_(new QToolButton(header_))
    , volume_(new ZVDisplaySlider(0, 2, header_))
    , menuButton_(new QToolButton(header_))
    , headerLayout_(new QHBoxLayout(header_))
    , soundView_(new ZVDocumentSoundView(host, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_->setFixedHeight(headerHeight);
    layout->addWidget(header_);
    layout->addWidget(soundView_, 1);

    headerLayout_->setContentsMargins(4, 2, 4, 2);
    headerLayout_->setSpacing(6);
    disclosure_->setAutoRaise(true);
    disclosure_->setToolTip(tr("Show or hide the waveform"));
    disclosure_->setAccessibleName(tr("Collapse"));
    name_->setFrame(false);
    name_->setAccessibleName(tr("Track name"));
    name_->setMaximumWidth(220);
    mute_->setCheckable(true);
    mute_->setIcon(tintedIcon("speaker"));
    mute_->setAutoRaise(true);
    mute_->setToolTip(tr("Mute"));
    mute_->setAccessibleName(tr("Mute"));
    volume_->setFixedWidth(90);
    volume_->setToolTip(tr("Volume"));
    volume_->setAccessibleName(tr("Volume"));
    volume_->setDisplayBlock(volumeText);
    menuButton_->setAutoRaise(true);
    menuButton_->setIcon(tintedIcon("track-menu"));
    menuButton_->setToolTip(tr("Track menu"));
    menuButton_->setAccessibleName(tr("Track menu"));
    headerLayout_->addWidget(disclosure_);
    headerLayout_->addWidget(name_, 1);
    headerLayout_->addWidget(mute_);
    headerLayout_->addWidget(volume_);
    headerLayout_->addStretch(2);
    headerLayout_->addWidget(menuButton_);

    connect(disclosure_, &QToolButton::clicked, this,
            [this] { track_->metadata().setValue(trackKey::collapsed, collapsed_, tr("Collapse Track")); });
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (name_->text() != track_->metadata().value(trackKey::name).toString())
            track_->metadata().setValue(trackKey::name, name_->text(), localized("Rename Track"));
    });
    connect(mute_, &QToolButton::toggled, this, [this](bool muted) {
        if (muted != track_->isMuted())
            track_->metadata().setValue(trackKey::mute, muted, localized("Mute"));
    });
    connect(volume_, &ZVDisplaySlider::valueEdited, this,
            [this](double gain) { track_->metadata().setValueWithoutUndo(trackKey::volume, gain); });
    connect(menuButton_, &QToolButton::clicked, this,
            [this] { trackMenu()->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    connect(&track_->metadata(), &ZVUndoableMutableDictionary::changed, this, [this](const QString& key) {
        if (key == trackKey::collapsed || key.isEmpty())
            manageCollapse();
        showTrack();
    });

    soundView_->setTrack(track_);
    showTrack();
    manageCollapse();
    header_->installEventFilter(this);
    for (const auto& decorate : decorations())
        decorate(*this);
}

ZVTrackView::~ZVTrackView()
{
    // The name field leaves the focus as the row goes, when renaming would reach a half-destroyed row.
    name_->disconnect(this);
}

bool ZVTrackView::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched != header_
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        pressedAt_ = mouse->position().toPoint();
    } else if (type == QEvent::MouseMove) {
        if (pressedAt_ && (mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - *pressedAt_).manhattanLength()
                   >= QApplication::startDragDistance()) {
            pressedAt_.reset();
            host_.setCurrentTrack(track_);
            runTrackDrag(this, {.track = track_, .host = &host_}, {},
                         header_->mapTo(this, mouse->position().toPoint()));
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        pressedAt_.reset();
    }
    return QWidget::eventFilter(watched, event);
}

void ZVTrackView::showTrack()
{
    const QString name = track_->metadata().value(trackKey::name).toString();
    if (!name_->hasFocus() && name_->text() != name)
        name_->setText(name);
    const QSignalBlocker blockMute(mute_);
    mute_->setChecked(track_->isMuted());
    mute_->setIcon(tintedIcon(track_->isMuted() ? "speaker-muted" : "speaker"));
    if (!volume_->isSliderDown())
        volume_->setDoubleValue(track_->gain());
}

void ZVTrackView::changeEvent(QEvent* event)
{
    // The icons take the text colour of the new palette.
    if (event->type() == QEvent::PaletteChange) {
        menuButton_->setIcon(tintedIcon("track-menu"));
        showTrack();
    }
    QWidget::changeEvent(event);
}

void ZVTrackView::manageCollapse()
{
    const QVariant value = track_->metadata().value(trackKey::collapsed);
    const bool collapse = value.isValid() && !value.toBool();
    disclosure_->setArrowType(collapse ? Qt::RightArrow : Qt::DownArrow);
    if (collapse == collapsed_)
        return;
    collapsed_ = collapse;
    soundView_->setVisible(!collapse);
    emit collapseChanged(collapse);
}

void ZVTrackView::setCurrent(bool current)
{
    header_->setCurrent(current);
    soundView_->checkSelected();
}

void ZVTrackView::setZoomLevelAndOffset(double zoom, double offset)
{
    soundView_->setZoomLevelAndOffset(zoom, offset);
}

void ZVTrackView::setOffset(double offset)
{
    soundView_->setOffset(offset);
}

void ZVTrackView::addHeaderWidget(QWidget* widget)
{
    headerLayout_->insertWidget(headerLayout_->count() - 1, widget);
}

void ZVTrackView::addDecoration(std::function<void(ZVTrackView&)> decorate)
{
    decorations().push_back(std::move(decorate));
}

QMenu* ZVTrackView::trackMenu()
{
    if (!menu_) {
        menu_ = new QMenu(this);
        connect(menu_, &QMenu::aboutToShow, this, [this] {
            for (QAction* action : menu_->actions()) {
                if (action->isSeparator())
                    continue;
                auto command = TrackCommand(action->data().toInt());
                if (command == TrackCommand::ConvertToStereo || command == TrackCommand::ConvertToMono) {
                    command = track_->sound().quality().channels < 2 ? TrackCommand::ConvertToStereo
                                                                     : TrackCommand::ConvertToMono;
                    action->setData(int(command));
                }
                const TrackCommandState state = trackCommandState(command, track_, host_);
                action->setText(state.title);
                action->setEnabled(state.enabled);
            }
        });
        for (const auto& entry : menuEntries) {
            if (entry.command == TrackCommand::ApplyEnvelope
                || entry.command == TrackCommand::Characteristics)
                menu_->addSeparator();
            QAction* action = menu_->addAction(localized(entry.title));
            action->setData(int(entry.command));
            connect(action, &QAction::triggered, this,
                    [this, action] { sendCommand(TrackCommand(action->data().toInt())); });
        }
    }
    return menu_;
}

void ZVTrackView::sendCommand(TrackCommand command)
{
    host_.setCurrentTrack(track_);
    host_.performTrackCommand(command, track_);
}

void ZVTrackView::contextMenuEvent(QContextMenuEvent* event)
{
    if (header_->geometry().contains(event->pos())) {
        trackMenu()->popup(event->globalPos());
        event->accept();
    }
}
