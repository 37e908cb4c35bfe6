#include "app/audiounits/ZVTrackEffectsView.h"

#include "app/widgets/ToolButtons.h"
#include "framework/core/Strings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

ZVTrackEffectsView::ZVTrackEffectsView(TrackPtr track, QWidget* waveform)
    : QFrame(waveform)
    , track_(std::move(track))
    , waveform_(waveform)
    , list_(new QListWidget(this))
    , editButton_(new ZVImageButton("pencil", "Edit the effect", this))
    , upButton_(new ZVImageButton({}, "Move the effect up", this))
    , downButton_(new ZVImageButton({}, "Move the effect down", this))
    , removeButton_(new ZVImageButton("trash", "Remove the effect", this))
{
    setObjectName("trackEffects");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    list_->setAccessibleName(localized("Effects of the track"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    upButton_->setArrowType(Qt::UpArrow);
    downButton_->setArrowType(Qt::DownArrow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(editButton_);
    buttons->addWidget(upButton_);
    buttons->addWidget(downButton_);
    buttons->addStretch(1);
    buttons->addWidget(removeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(editButton_, &QToolButton::clicked, this, &ZVTrackEffectsView::editSelected);
    connect(upButton_, &QToolButton::clicked, this, [this] { moveSelected(-1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { moveSelected(+1); });
    connect(removeButton_, &QToolButton::clicked, this, &ZVTrackEffectsView::removeSelected);
    connect(list_, &QListWidget::itemDoubleClicked, this, &ZVTrackEffectsView::editSelected);
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        const int row = selectedRow();
        editButton_->setEnabled(row >= 0);
        removeButton_->setEnabled(row >= 0);
        upButton_->setEnabled(row > 0);
        downButton_->setEnabled(row >= 0 && row + 1 < list_->count());
    });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (showing_)
            return;
        const std::shared_ptr<TrackEffect> effect = effectAt(list_->row(item));
        const bool bypass = item->checkState() != Qt::Checked;
        if (!effect || effect->bypass() == bypass)
            return;
        // The change shows the list anew, which must not happen while the list is still in its click.
        QMetaObject::invokeMethod(
            this,
            [this, effect, bypass] {
                if (effect->bypass() != bypass)
                    track_->setEffectBypass(effect, bypass,
                                            localized(bypass ? "Bypass Effect" : "Use Effect"));
            },
            Qt::QueuedConnection);
    });
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this, &ZVTrackEffectsView::reorderFromList,
            Qt::QueuedConnection);
    connect(track_.get(), &ZVTrack::effectsChanged, this, &ZVTrackEffectsView::showEffects);
    connect(&track_->metadata(), &ZVUndoableMutableDictionary::changed, this, [this](const QString& key) {
        if (key == trackKey::effectsViewSize || key.isEmpty())
            displayEffects();
    });
    waveform_->installEventFilter(this);

    showEffects();
    displayEffects();
}

void ZVTrackEffectsView::showEffects()
{
    // A new effect comes at the end, and is selected.
    const int count = int(track_->effects().size());
    const int selected = count > list_->count() ? count - 1 : selectedRow();
    showing_ = true;
    list_->clear();
    const TrackEffects effects = track_->effects();
    for (std::size_t index = 0; index < effects.size(); ++index) {
        const auto& effect = effects[index];
        const bool missing = isMissing && isMissing(*effect);
        auto* item = new QListWidgetItem(
            missing ? localized("%@ (not installed)", effect->name()) : effect->name(), list_);
        item->setData(Qt::UserRole, int(index));
        if (missing) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                       | Qt::ItemIsDragEnabled);
        item->setCheckState(effect->bypass() ? Qt::Unchecked : Qt::Checked);
        item->setToolTip(localized("Clear the box to bypass the effect"));
    }
    showing_ = false;
    selectRow(std::min(selected < 0 ? 0 : selected, list_->count() - 1));
    emit list_->currentRowChanged(list_->currentRow());
}

std::shared_ptr<TrackEffect> ZVTrackEffectsView::effectAt(int row) const
{
    const TrackEffects effects = track_->effects();
    return row >= 0 && row < std::ssize(effects) ? effects[row] : nullptr;
}

int ZVTrackEffectsView::selectedRow() const
{
    return list_->currentRow();
}

void ZVTrackEffectsView::selectRow(int row)
{
    list_->setCurrentRow(row);
}

void ZVTrackEffectsView::moveSelected(int step)
{
    TrackEffects effects = track_->effects();
    const int row = selectedRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= std::ssize(effects))
        return;
    std::swap(effects[row], effects[target]);
    track_->setEffects(effects, localized("Reorder Effects"));
    selectRow(target);
}

void ZVTrackEffectsView::removeSelected()
{
    TrackEffects effects = track_->effects();
    const int row = selectedRow();
    if (row < 0 || row >= std::ssize(effects))
        return;
    effects.erase(effects.begin() + row);
    track_->setEffects(effects, localized("Remove Effect"));
}

void ZVTrackEffectsView::editSelected()
{
    if (const auto effect = effectAt(selectedRow()); effect && onEdit)
        onEdit(effect);
}

void ZVTrackEffectsView::reorderFromList()
{
    // The list has moved its rows, which still know where they stood in the track's list.
    const TrackEffects before = track_->effects();
    TrackEffects after;
    for (int row = 0; row < list_->count(); ++row) {
        const int index = list_->item(row)->data(Qt::UserRole).toInt();
        if (index >= 0 && index < std::ssize(before))
            after.push_back(before[index]);
    }
    const int selected = selectedRow();
    if (after.size() == before.size() && after != before)
        track_->setEffects(after, localized("Reorder Effects"));
    else
        showEffects();
    selectRow(selected);
}

void ZVTrackEffectsView::displayEffects()
{
    const int width = track_->metadata().value(trackKey::effectsViewSize).toInt();
    if (width <= 0) {
        hide();
        return;
    }
    const QRect bounds = waveform_->rect();
    setGeometry(bounds.right() - width + 1, bounds.top() + 1, std::min(width, bounds.width()),
                std::max(bounds.height() - 1, 0));
    show();
    raise();
}

bool ZVTrackEffectsView::eventFilter(QObject* watched, QEvent* event)
{
    // The waveform may make its drawing layer anew, which would then lie over the list.
    if (watched == waveform_ && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        displayEffects();
    return false;
}
