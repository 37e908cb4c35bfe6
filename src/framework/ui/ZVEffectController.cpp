#include "framework/ui/ZVEffectController.h"

#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/model/ZVTrack.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/ui/Icons.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Threads.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>

ZVEffectController::ZVEffectController(const QString& title, QString settingsName,
                                       QVariantMap defaultSettings)
    : ZVGenericModalController(title)
    , settingsName_(std::move(settingsName))
    , defaultSettings_(std::move(defaultSettings))
    , values_(new DictionaryValues)
    , form_(new SettingsForm(*values_))
    , playButton_(new QPushButton(localized("Preview")))
    , bypassBox_(new QCheckBox(localized("Bypass")))
{
    values_->setParent(this);
    if (!settingsName_.isEmpty())
        addPresets();
    content().addWidget(form_);
    addPreviewControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(values_, &BoundValues::changed, this, &ZVEffectController::settingsChanged);
    connect(this, &ZVGenericModalController::aboutToRun, this, &ZVEffectController::begin);
    connect(this, &ZVGenericModalController::closed, this, &ZVEffectController::finish);
}

ZVEffectController::~ZVEffectController()
{
    // A dialog that goes with its window still has the focus, and losing it commits the field.
    disconnect(values_, nullptr, this, nullptr);
}

void ZVEffectController::addPresets()
{
    presets_ = new ZVSettingsController(*this);
    auto* label = new QLabel(localized("Preset") + ':');
    label->setBuddy(presets_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(presets_, 1);
    content().addLayout(row);

    auto* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    content().addWidget(line);
}

void ZVEffectController::addPreviewControls()
{
    playButton_->setObjectName("preview");
    bypassBox_->setObjectName("bypass");
    bypassBox_->setToolTip(localized("Hear the sound without the effect"));
    accessories().addWidget(playButton_);
    accessories().addWidget(bypassBox_);
    showPlayerState();

    connect(playButton_, &QPushButton::clicked, this, &ZVEffectController::play);
    connect(bypassBox_, &QCheckBox::clicked, this, [this](bool bypass) { player_->setBypass(bypass); });
}

void ZVEffectController::doSetSettings(const QVariantMap& settings)
{
    if (presets_)
        presets_->settingsReplaced(this->settings());
    values_->setDictionary(settings);
}

void ZVEffectController::settingsChanged()
{
    if (updating_ || settings().isEmpty())
        return;
    const QScopedValueRollback once(updating_, true);
    guarded([this] { updateSettings(); });
}

void ZVEffectController::begin()
{
    {
        const QScopedValueRollback notYet(updating_, true);
        if (presets_)
            presets_->readSettings();
        else if (settings().isEmpty())
            doSetSettings(defaultSettings());
    }
    settingsChanged();

    // Typing goes to the first of the dialog's own controls, not to the presets.
    for (QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isEnabled() && control->isVisibleTo(form_)
            && (control->focusPolicy() || control->focusProxy()))
            return control->setFocus(Qt::TabFocusReason);
    }
}

void ZVEffectController::finish()
{
    if (player_) {
        player_->stop();
        player_->setBypass(false);
        showPlayerState();
    }
    if (presets_)
        presets_->saveSettings();
}

void ZVEffectController::ok()
{
    if (player_ && player_->bypass()) {
        const AlertButton answer = ZVErrorPresenter::showInfo({
            .mainMessage = localized("The effect is being bypassed. Do you wish to apply it anyway?"),
            .mainButton = localized("Don't apply"),
            .secondaryButton = localized("Apply anyway"),
            .tertiaryButton = localized("Cancel"),
        });
        if (answer == AlertButton::Main)
            return;
        if (answer == AlertButton::Tertiary)
            return cancel();
    }
    ZVGenericModalController::ok();
}

void ZVEffectController::setTrack(std::shared_ptr<ZVTrack> track)
{
    track_ = std::move(track);
    setPlayer(nullptr);
    if (track_)
        preparePreview();
}

void ZVEffectController::setPlayerWithSource(SourcePtr source)
{
    setPlayer(std::make_unique<ZVSoundPlayer>(std::move(source)));
}

void ZVEffectController::setPlayerWithTransformer(const std::shared_ptr<ZVBasicAudioTransformer>& transformer)
{
    transformer->setSource(ZVSoundReader::readSound(track_->sound().data(), track_->selectionForEffect()));
    setPlayerWithSource(transformer);
}

void ZVEffectController::setPlayer(std::unique_ptr<ZVSoundPlayer> player)
{
    if (player_)
        player_->stop();
    player_ = std::move(player);
    if (player_) {
        connect(player_.get(), &ZVSoundPlayer::playingChanged, this, &ZVEffectController::showPlayerState);
        connect(player_.get(), &ZVSoundPlayer::failed, this,
                [this](const QString& reason) { ZVErrorPresenter::presentError(ZVError(reason), this); });
    }
    showPlayerState();
}

void ZVEffectController::showPlayerState()
{
    playButton_->setVisible(bool(player_));
    playButton_->setIcon(tintedIcon(player_ && player_->isPlaying() ? "stop" : "play"));
    bypassBox_->setVisible(player_ && player_->canBypass());
    bypassBox_->setChecked(player_ && player_->bypass());
}

void ZVEffectController::play()
{
    if (ZVPlaying* document = ZVKorvaneController::sharedInstance().frontPlayer())
        document->stop();
    if (!player_)
        return;
    if (player_->isPlaying())
        return player_->stop();

    try {
        if (commitEditing(this))
            player_->start();
    } catch (const std::exception& failure) {
        ZVErrorPresenter::presentError(ZVError::from(failure), this);
    }
}
