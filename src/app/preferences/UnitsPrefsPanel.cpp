#include "app/preferences/UnitsPrefsPanel.h"

#include "app/widgets/PanelForm.h"
#include "app/widgets/ZVTapController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/TimeFormat.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr auto standardFormat = "|60:2|'|1:2|''|1/1000:3|";
constexpr double exampleRate = 44100;

QVariantMap preset(const QString& name, const QString& format, DisplayUnit unit)
{
    return {{ZVSettingsController::nameKey, localized(name)},
            {ZVSettingsController::valueKey,
             QVariantMap{{ZVUnitsPrefsPanel::formatKey, format}, {ZVUnitsPrefsPanel::unitKey, int(unit)}}}};
}

} // namespace

ZVUnitsPrefsPanel::ZVUnitsPrefsPanel()
    : tap_(new ZVTapController)
{
    QObject::connect(&settings_, &BoundValues::changed, &settings_, [this] {
        // Publishing does not publish again.
        if (!publishing_)
            updateSettings();
    });
    QObject::connect(tap_, &ZVTapController::bpmChanged, tap_,
                     [](double bpm) { defaults().setValue(setting::defaultRhythm, bpm); });
}

ZVUnitsPrefsPanel::~ZVUnitsPrefsPanel()
{
    delete tap_;
}

QVariantMap ZVUnitsPrefsPanel::defaultSettings() const
{
    // Unit 1 counts seconds; 0 would count frames, and write a second as 735'00''000.
    return {{formatKey, standardFormat}, {unitKey, int(DisplayUnit::Seconds)}};
}

QVariantList ZVUnitsPrefsPanel::factorySettings() const
{
    return {preset("Minutes and seconds", standardFormat, DisplayUnit::Seconds),
            preset("Hours, minutes and seconds", "|3600:2|:|60:2|:|1:2|.|1/1000:3|", DisplayUnit::Seconds),
            preset("Seconds", "|1:1|.|1/1000:3| s", DisplayUnit::Seconds),
            preset("Frames", "|1:1|", DisplayUnit::Frames),
            preset("Bars and beats", "|4:1|.|1:1|.|1/100:2|", DisplayUnit::Beats)};
}

void ZVUnitsPrefsPanel::doSetSettings(const QVariantMap& settings)
{
    publishing_ = true;
    settings_.setDictionary(settings);
    publishing_ = false;
    if (!settings.isEmpty())
        updateSettings();
}

void ZVUnitsPrefsPanel::updateSettings()
{
    publishing_ = true;
    const QString format = settings_.value(formatKey).toString();
    // A template that cannot be read would show "invalid" everywhere; the last good one stays.
    if (TimeFormat::parse(format)) {
        defaults().setValue(setting::displayFormat, format);
        defaults().setValue(setting::displayUnit, settings_.value(unitKey).toInt());
    }
    publishing_ = false;
}

QString ZVUnitsPrefsPanel::example(const QString& pattern, int unit, double seconds, double rate, double bpm)
{
    const auto format = TimeFormat::parse(pattern);
    if (!format)
        return localized("This format cannot be read.");
    const long double unitFrames = unit == int(DisplayUnit::Frames)  ? 1.0L
                                   : unit == int(DisplayUnit::Beats) ? rate * 60.0L / std::max(bpm, 10.0)
                                                                     : rate;
    return format->format(Frame(std::llround(seconds * rate)), unitFrames);
}

QWidget* ZVUnitsPrefsPanel::makeView()
{
    auto* view = new QWidget;
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    controller_ = new ZVSettingsController(*this);
    controller_->setAccessibleName(localized("Time format presets"));
    form->addRow(localized("Presets"), controller_);

    auto* format = new QLineEdit;
    format->setFont(QFont("monospace"));
    format->setMinimumWidth(300);
    bindControl(format, settings_, formatKey);
    addExplainedRow(*form, "Format", format,
                    "Fields are written |size:digits|, largest first, with any text between them. "
                    "The standard format counts minutes, seconds and thousandths.");

    auto* unit = new QComboBox;
    unit->addItem(localized("Frames"), int(DisplayUnit::Frames));
    unit->addItem(localized("Seconds"), int(DisplayUnit::Seconds));
    unit->addItem(localized("Beats"), int(DisplayUnit::Beats));
    bindControl(unit, settings_, unitKey);
    addExplainedRow(*form, "Unit", unit,
                    "What a field of size 1 counts. Beats follow each document's tempo.");

    auto* sample = new QLabel;
    sample->setFont(QFont("monospace"));
    sample->setAccessibleName(localized("Example"));
    form->addRow(localized("Example"), sample);
    const auto showSample = [=, this] {
        sample->setText(
            localized("90 seconds show as %@",
                      example(settings_.value(formatKey).toString(), settings_.value(unitKey).toInt(), 90,
                              exampleRate, defaults().floatForKey(setting::defaultRhythm))));
    };
    settings_.follow(sample, showSample);
    defaults().observe({setting::defaultRhythm}, sample, showSample);

    auto* tempo = new QDoubleSpinBox;
    // Stored once typed in full: storing each figure rewrites the field under the caret.
    tempo->setKeyboardTracking(false);
    tempo->setRange(10, 500);
    tempo->setDecimals(1);
    tempo->setSuffix(" " + localized("BPM"));
    defaults().observe({setting::defaultRhythm}, tempo, [tempo] {
        const QSignalBlocker quiet(tempo);
        tempo->setValue(defaults().floatForKey(setting::defaultRhythm));
    });
    tempo->setValue(defaults().floatForKey(setting::defaultRhythm));
    QObject::connect(tempo, &QDoubleSpinBox::valueChanged, tempo, [](double bpm) {
        if (bpm != defaults().floatForKey(setting::defaultRhythm))
            defaults().setValue(setting::defaultRhythm, bpm);
    });
    auto* tapButton = new QPushButton(localized("Tap"));
    tapButton->setAccessibleName(localized("Tap the tempo"));
    tapButton->setToolTip(localized("Click in time with the music; the tempo shows from the fifth click."));
    tapButton->setAutoDefault(false);
    tap_->attach(tempo, tapButton);
    auto* tempoRow = new QWidget;
    auto* tempoLayout = new QHBoxLayout(tempoRow);
    tempoLayout->setContentsMargins(0, 0, 0, 0);
    tempoLayout->addWidget(tempo);
    tempoLayout->addWidget(tapButton);
    tempoLayout->addStretch();
    addExplainedRow(*form, "Default tempo", tempoRow,
                    "The tempo of documents that have none of their own, for times counted in beats.");

    controller_->readSettings();
    return view;
}

void ZVUnitsPrefsPanel::willUnselect()
{
    if (controller_)
        controller_->saveSettings();
}
