#include "app/audiounits/ZVAURackController.h"

#include "app/audiounits/ZVAUListViewController.h"
#include "app/audiounits/ZVAUOwnView.h"
#include "app/audiounits/ZVChainEffect.h"
#include "app/audiounits/ZVDummySource.h"
#include "app/audiounits/ZVGenericAUEffect.h"
#include "app/widgets/ToolButtons.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/model/ZVTrack.h"
#include "framework/pipeline/ZVSourceBuffer.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/ui/ZVErrorPresenter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>

namespace {

constexpr Frame previewBufferFrames = 40960;

/// The name that a saved entry gives its unit when the unit cannot be found.
QString unitNameOf(const QString& identifier)
{
    const QString name = identifier.section("-ZV-", 0, 0);
    return name.isEmpty() ? localized("Unknown Audio Unit") : name;
}

QWidget* viewFor(const WrapperPtr& wrapper)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    if (Unit* unit = wrapper->unit())
        area->setWidget(ZVAUOwnView::viewFor(*unit));
    const auto fit = [area] {
        if (QWidget* view = area->widget())
            area->resize(view->sizeHint().expandedTo(view->minimumSize()) + QSize(20, 8));
    };
    fit();
    if (auto* own = qobject_cast<ZVAUOwnView*>(area->widget()))
        QObject::connect(own, &ZVAUOwnView::resized, area, fit);
    return area;
}

/// Instantiates each saved unit in turn, ready for the format with its saved settings; the completion gets
/// them in saved order.
void restore(const QVariantList& saved, const DKStreamDescription& format,
             ZVAURackController::Restored restored)
{
    auto restoration = std::make_shared<RackRestoration>(saved.size());
    const auto finishIfComplete = [restoration, restored = std::move(restored)] {
        if (restoration->complete())
            restored(restoration->entries(), restoration->failures());
    };
    if (saved.isEmpty())
        return finishIfComplete();
    for (qsizetype slot = 0; slot < saved.size(); ++slot) {
        const QVariantMap entry = saved[slot].toMap();
        const QString identifier = entry.value(RackEntry::identifierKey).toString();
        const QVariantMap settings = entry.value(RackEntry::settingsKey).toMap();
        const HolderPtr holder = ZVAudioUnitsHolder::holderForIdentifier(identifier);
        if (!holder) {
            restoration->failed(slot, unitNameOf(identifier));
            finishIfComplete();
            continue;
        }
        holder->instantiateMain([=](const WrapperPtr& wrapper, const std::optional<ZVError>& error) {
            try {
                if (error || !wrapper)
                    throw error.value_or(ZVError(holder->name()));
                wrapper->initialise(format);
                if (!settings.isEmpty())
                    wrapper->setSettings(settings);
                restoration->succeeded(slot, {wrapper, identifier, {}});
            } catch (const ZVError&) {
                restoration->failed(slot, holder->name());
            }
            finishIfComplete();
        });
    }
}

} // namespace

ZVAURackController::ZVAURackController()
    : ZVEffectController("Audio Units Rack", rackSettingsName)
    , listView_(new ZVAUListViewController)
    , plusButton_(new ZVMenuButton("Add an Audio Unit"))
    , minusButton_(new ZVImageButton("trash", "Remove the Audio Unit"))
    , upButton_(new ZVImageButton({}, "Move the Audio Unit up"))
    , downButton_(new ZVImageButton({}, "Move the Audio Unit down"))
{
    setObjectName("audioUnitsRack");
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    auto* table = new ZVTableView;
    table->setObjectName("effectsTable");
    table->setHeaderHidden(true);
    table->setRootIsDecorated(false);
    table->setAccessibleName(localized("Audio Units of the rack"));
    table->setPlaceholderText(
        localized("Add Audio Units with the + button. The sound goes through them from top to bottom."));
    rack_ = new ZVAURackArrayController(table);

    plusButton_->setObjectName("plusButton");
    auto* effectsMenu = new QMenu(plusButton_);
    ZVAudioUnitsHolder::addHoldersToMenu(effectsMenu,
                                         [this](const HolderPtr& holder) { addAudioUnit(holder); });
    plusButton_->setMenu(effectsMenu);
    plusButton_->setEnabled(!effectsMenu->isEmpty());
    upButton_->setArrowType(Qt::UpArrow);
    downButton_->setArrowType(Qt::DownArrow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(plusButton_);
    buttons->addWidget(minusButton_);
    buttons->addStretch(1);
    buttons->addWidget(upButton_);
    buttons->addWidget(downButton_);
    auto* chain = new QWidget;
    auto* chainLayout = new QVBoxLayout(chain);
    chainLayout->setContentsMargins(0, 0, 0, 0);
    chainLayout->addWidget(table, 1);
    chainLayout->addLayout(buttons);
    chain->setMinimumWidth(220);

    auto* splitter = new QSplitter;
    splitter->addWidget(chain);
    splitter->addWidget(listView_);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    content().addWidget(splitter, 1);
    listView_->setMinimumSize(360, 240);

    connect(minusButton_, &QToolButton::clicked, this, &ZVAURackController::clear);
    connect(upButton_, &QToolButton::clicked, this, [this] { rack_->moveSelection(-1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { rack_->moveSelection(+1); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVAURackController::showSelected);
    connect(rack_, &ZVAURackArrayController::removing, this, [this](const std::vector<RackEntry>& entries) {
        for (const RackEntry& entry : entries)
            listView_->removeItem(entry.name);
    });
    connect(rack_, &ZVGenericArrayController::edited, this, &ZVAURackController::rebuildPreview);
    connect(rack_, &ZVAURackArrayController::orderChanged, this, &ZVAURackController::rebuildPreview);
    connect(rack_, &QAbstractItemModel::modelReset, this, &ZVAURackController::showSelected);

    auto* undo = rack_->undoStack().createUndoAction(this, localized("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    auto* redo = rack_->undoStack().createRedoAction(this, localized("Redo"));
    redo->setShortcut(QKeySequence::Redo);
    addAction(undo);
    addAction(redo);
    updateButtons();
}

ZVAURackController::~ZVAURackController()
{
    // The table and its chain outlive this part of the window, and must not call back into it.
    rack_->disconnect(this);
    if (auto* table = findChild<ZVTableView*>("effectsTable"))
        table->selectionModel()->disconnect(this);
}

DKStreamDescription ZVAURackController::formatFor(const ZVTrack* track)
{
    return track ? track->sound().qualityForSelection().nativeFormat() : DKStreamDescription{44100, 2};
}

void ZVAURackController::addAudioUnit(const HolderPtr& holder)
{
    const DKStreamDescription format = formatFor(track().get());
    QPointer guard(this);
    holder->instantiateMain(
        [this, guard, holder, format](const WrapperPtr& wrapper, const std::optional<ZVError>& error) {
            if (!guard)
                return;
            try {
                if (error || !wrapper)
                    throw error.value_or(ZVError(holder->name()));
                wrapper->initialise(format);
            } catch (const ZVError&) {
                return failedList({holder->name()}, format.channelsPerFrame, this);
            }
            appendEntry(wrapper, holder->identifier());
        });
}

void ZVAURackController::appendEntry(const WrapperPtr& wrapper, const QString& identifier)
{
    const QString name = QStringLiteral("%1-%2").arg(identifier).arg(globalCounter_++);
    listView_->addController(viewFor(wrapper), name);
    rack_->append({wrapper, identifier, name});
}

void ZVAURackController::clear()
{
    const auto rows = rack_->selectedRows();
    if (rows.empty())
        return;
    rack_->removeEntries(rows);
    // The one that took the place of the first removed, so that a view stays in sight.
    if (rack_->rowCount() > 0)
        rack_->selectRows(std::min(rows.front(), rack_->rowCount() - 1));
}

QVariantMap ZVAURackController::settings() const
{
    return rack_->rowCount() > 0 ? rack_->settings() : QVariantMap();
}

void ZVAURackController::doSetSettings(const QVariantMap& settings)
{
    if (ZVSettingsController* list = presets())
        list->settingsReplaced(this->settings());
    rack_->removeAll();
    const int restoration = ++restoring_;
    const DKStreamDescription format = formatFor(track().get());
    QPointer guard(this);
    restore(
        settings.value(ZVAURackArrayController::effectsKey).toList(), format,
        [this, guard, restoration, format](const std::vector<RackEntry>& entries, const QStringList& failed) {
            if (!guard || restoration != restoring_)
                return;
            for (const RackEntry& entry : entries) {
                if (auto wrapper = std::dynamic_pointer_cast<ZVAUWrapper>(entry.effect))
                    appendEntry(wrapper, entry.identifier);
            }
            failedList(failed, format.channelsPerFrame, this);
        });
}

void ZVAURackController::instantiateList(const QVariantList& saved, const DKStreamDescription& format,
                                         Restored restored)
{
    restore(saved, format, std::move(restored));
}

void ZVAURackController::failedList(const QStringList& names, int channels, QWidget* window)
{
    const auto [message, advice] = failedUnitsMessage(names, channels);
    if (!message.isEmpty())
        ZVErrorPresenter::showMessage(message, advice, window);
}

void ZVAURackController::showSelected()
{
    const auto rows = rack_->selectedRows();
    const auto entries = rack_->entries();
    if (!rows.empty() && rows.back() < int(entries.size()))
        listView_->selectItem(entries[rows.back()].name);
    else
        listView_->selectItem({});
    updateButtons();
}

void ZVAURackController::updateButtons()
{
    const auto rows = rack_->selectedRows();
    minusButton_->setEnabled(!rows.empty());
    upButton_->setEnabled(!rows.empty() && rows.front() > 0);
    downButton_->setEnabled(!rows.empty() && rows.back() + 1 < rack_->rowCount());
}

void ZVAURackController::preparePreview()
{
    rebuildPreview();
}

void ZVAURackController::rebuildPreview()
{
    updateButtons();
    if (!track())
        return;
    // The chain is made anew in the order of the table; what was playing goes on with it.
    const bool wasPlaying = player() && player()->isPlaying();
    std::vector<TransformerPtr> stages;
    for (const RackEffect& effect : rack_->effects()) {
        if (auto wrapper = std::dynamic_pointer_cast<ZVAUWrapper>(effect))
            stages.push_back(std::make_shared<ZVGenericAUEffect>(wrapper));
    }
    const SourcePtr sound = ZVSourceBuffer::bufferSource(
        ZVSoundReader::readSound(track()->sound().data(), track()->selectionForEffect()),
        previewBufferFrames);
    auto chain = std::make_shared<ZVChainEffect>(std::move(stages));
    chain->setSource(sound);
    // Bypass switches to the untouched sound.
    auto rackSource = std::make_shared<ZVDummySource>();
    rackSource->setBasicSource(sound);
    rackSource->setSource(chain);
    setPlayerWithSource(rackSource);
    if (wasPlaying)
        play();
}
