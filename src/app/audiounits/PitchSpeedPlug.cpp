#include "app/audiounits/PitchSpeedPlug.h"

#include "app/audiounits/ZVTimePitchEffect.h"
#include "app/effects/PitchSpeed.h"
#include "app/effects/PlugCommands.h"
#include "framework/core/Strings.h"
#include "framework/model/ApplyToTrack.h"
#include "framework/model/ZVTrack.h"
#include "framework/tasks/RepeatableAction.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVSoundUnitManager.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include <cmath>

using namespace pitchSpeed;

namespace {

constexpr RepeatableAction<QVariantMap> pitchSpeedAgain{"class:ZVPitchSpeedPlug", "applyPitchSpeed:"};
constexpr Command pitchSpeedCommand{"pitchSpeed", "Change Pitch and Speed..."};

NumberStyle semitoneStyle()
{
    return {.minimum = -widestPitch,
            .maximum = widestPitch,
            .decimals = 3,
            .unit = "semitones",
            .slider = NumberStyle::Slider::Linear};
}

} // namespace

ZVPitchSpeedController::ZVPitchSpeedController()
    : ZVEffectController("Change Pitch and Speed", pitchSpeed::settingsName, pitchSpeed::defaultSettings())
    , lengthField_(new QLineEdit)
{
    setObjectName("pitchSpeed");
    form().addNumber(pitchKey, "Pitch", semitoneStyle());
    form()
        .addText(pitchDisplayKey, "Pitch as typed")
        ->setToolTip(localized("In semitones, or in percent of the frequency with the percent sign"));
    form().addChoice(semitonesKey, "Show the pitch in", {{"Semitones", true}, {"Percent", false}});
    form().addSeparator();
    form().addNumber(speedKey, "Speed",
                     {.minimum = slowestPercent,
                      .maximum = fastestPercent,
                      .decimals = 2,
                      .unit = "%",
                      .slider = NumberStyle::Slider::Logarithmic});
    form().addNumber(logSpeedKey, "Speed in octaves",
                     {.minimum = std::log2(slowestPercent / 100),
                      .maximum = std::log2(fastestPercent / 100),
                      .decimals = 3});
    lengthField_->setObjectName("resLength");
    lengthField_->setAccessibleName(localized("Resulting length"));
    form().addRow("Resulting length", lengthField_);
    form().addCheckBox(lockKey, "Lock pitch and speed together");
    form().addChoice(qualityKey, "Quality", {{"Fast", 0}, {"Best", 1}});
    auto* resetButton = new QPushButton(localized("Reset"));
    resetButton->setObjectName("reset");
    resetButton->setToolTip(localized("No change of pitch or speed"));
    form().addRow({}, resetButton);

    connect(resetButton, &QPushButton::clicked, this, &ZVPitchSpeedController::reset);
    connect(&values(), &BoundValues::changed, this, &ZVPitchSpeedController::follow);
    connect(lengthField_, &QLineEdit::editingFinished, this, [this] {
        if (lengthField_->isModified() && !setResLength(lengthField_->text()))
            showLength();
    });
}

ZVPitchSpeedController::~ZVPitchSpeedController()
{
    // The field leaves the focus as the dialog goes, and its reaction would reach a half-destroyed dialog.
    lengthField_->disconnect(this);
}

void ZVPitchSpeedController::follow(const QString& key)
{
    if (inUpdate_ > 0 || key.isEmpty()) {
        showLength();
        return;
    }
    const QScopedValueRollback once(inUpdate_, inUpdate_ + 1);
    QVariantMap settings = this->settings();
    pitchSpeed::follow(settings, key);
    for (auto entry = settings.cbegin(); entry != settings.cend(); ++entry) {
        if (values().value(entry.key()) != entry.value())
            values().setValue(entry.key(), entry.value());
    }
    showLength();
}

Frame ZVPitchSpeedController::selectionLength() const
{
    return track() ? track()->selectionForEffect().length() : 0;
}

QString ZVPitchSpeedController::resLength() const
{
    const auto length = resultingLength(selectionLength(), settings());
    if (!length)
        return {};
    return ZVSoundUnitManager::sharedInstance().stringForLength(*length, track()->sound().quality().rate,
                                                                track()->beats());
}

void ZVPitchSpeedController::showLength()
{
    if (!lengthField_->hasFocus() || !lengthField_->isModified())
        lengthField_->setText(resLength());
    lengthField_->setEnabled(selectionLength() > 0);
}

bool ZVPitchSpeedController::setResLength(const QString& text)
{
    if (selectionLength() <= 0)
        return false;
    const Frame typed = ZVSoundUnitManager::sharedInstance().lengthForString(
        text, track()->sound().quality().rate, track()->beats());
    const auto ratio = speedRatioForLength(selectionLength(), typed);
    if (!ratio) {
        ZVErrorPresenter::showMessage(
            localized("The new length should be between half and twice the original length."), {}, this);
        return false;
    }
    QVariantMap settings = this->settings();
    setSpeedRatio(settings, *ratio);
    {
        const QScopedValueRollback once(inUpdate_, inUpdate_ + 1);
        for (auto entry = settings.cbegin(); entry != settings.cend(); ++entry)
            values().setValue(entry.key(), entry.value());
    }
    lengthField_->setModified(false);
    showLength();
    return true;
}

void ZVPitchSpeedController::keyPressEvent(QKeyEvent* event)
{
    // A typed length that was refused stays in its field to be mended, rather than Return confirming
    // the dialog with the speed of before.
    const bool confirming = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (confirming && lengthField_->hasFocus() && lengthField_->isModified())
        return event->accept();
    ZVEffectController::keyPressEvent(event);
}

void ZVPitchSpeedController::reset()
{
    values().setValue(pitchKey, 0.0);
    values().setValue(speedKey, 100.0);
    values().setValue(logSpeedKey, 0.0);
}

void ZVPitchSpeedController::preparePreview()
{
    try {
        effect_ = std::make_shared<ZVTimePitchEffect>();
        effect_->setRealTime(true);
        setPlayerWithTransformer(effect_);
    } catch (const ZVError& error) {
        effect_.reset();
        ZVErrorPresenter::presentError(error, this);
    }
    showLength();
}

void ZVPitchSpeedController::updateSettings()
{
    showLength();
    if (!effect_)
        return;
    const QVariantMap ratios = effectSettings(settings());
    effect_->setPitch(ratios[pitchKey].toFloat(), ratios[speedKey].toFloat(), ratios[qualityKey].toInt());
}

void applyPitchSpeed(const QVariantMap& ratios)
{
    onFrontTrack(localized("Change Pitch and Speed"),
                 [ratios](ZVTrack& track, const ZVSoundSelection& selection, ZVProcessing& task) {
                     auto effect = std::make_shared<ZVTimePitchEffect>(ratios);
                     effect->setMaster(true);
                     effect->setEffectName(localized("Change Pitch and Speed"));
                     applyToTrack(effect, track, selection, task);
                 });
    remember(localized("Change Pitch and Speed"), pitchSpeedAgain.with(ratios));
}

void loadPitchSpeedPlug()
{
    static bool loaded = false;
    if (!firstTime(loaded))
        return;
    addItem(MenuPlace::Effects, pitchSpeedCommand, [] {
        runOverFront<ZVPitchSpeedController>(
            std::make_unique<ZVPitchSpeedController>(),
            [](const ZVPitchSpeedController& dialog) { applyPitchSpeed(effectSettings(dialog.settings())); });
    });
    pitchSpeedAgain.handle(applyPitchSpeed, hasFrontSamples);
}
