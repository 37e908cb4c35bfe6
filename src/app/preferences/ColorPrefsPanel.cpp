#include "app/preferences/ColorPrefsPanel.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/UserDefaults.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

/// Whether the palette was dark when the pane last made its view.
constexpr auto editDarkKey = "ZVEditDark";

/// A swatch of one colour setting; a click opens the colour chooser.
class ColorWell final : public QToolButton {
public:
    explicit ColorWell(QString key)
        : key_(std::move(key))
    {
        setFixedSize(56, 26);
        setCursor(Qt::PointingHandCursor);
        defaults().observe({key_}, this, [this] { update(); });
        connect(this, &QToolButton::clicked, this, [this] {
            const QColor chosen =
                QColorDialog::getColor(color(), window(), accessibleName(), QColorDialog::ShowAlphaChannel);
            if (chosen.isValid())
                defaults().setColor(key_, chosen);
        });
    }

private:
    QColor color() const { return defaults().colorForKey(key_).value_or(Qt::transparent); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // A chequer under a colour that lets the background through.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(palette().color(QPalette::Base)));
        painter.drawRoundedRect(frame, 4, 4);
        painter.setBrush(QBrush(palette().color(QPalette::Mid), Qt::Dense6Pattern));
        painter.drawRoundedRect(frame, 4, 4);
        painter.setBrush(color());
        painter.setPen(QPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid), 1));
        painter.drawRoundedRect(frame, 4, 4);
    }

    QString key_;
};

// What each colour is called on screen.
const std::map<QString, QString>& colorNames()
{
    static const std::map<QString, QString> names{
        {setting::backgroundColor, "Background"},
        {setting::waveformColor, "Waveform"},
        {setting::shadeColor, "Shade"},
        {setting::insertionColor, "Insertion line"},
        {setting::selectionColor, "Selection"},
        {setting::playbackColor, "Play head"},
        {setting::selectedTrackColor, "Selected track"},
        {setting::volumesColor, "Envelopes"},
    };
    return names;
}

QVariantMap colorValue(const QColor& color)
{
    return {{"r", color.redF()}, {"g", color.greenF()}, {"b", color.blueF()}, {"a", color.alphaF()}};
}

} // namespace

const QStringList& ZVColorPrefsPanel::colorKeys()
{
    static const QStringList keys{setting::backgroundColor,    setting::waveformColor,
                                  setting::shadeColor,         setting::insertionColor,
                                  setting::selectionColor,     setting::playbackColor,
                                  setting::selectedTrackColor, setting::volumesColor};
    return keys;
}

QVariantMap ZVColorPrefsPanel::settings() const
{
    QVariantMap scheme;
    for (const QString& key : colorKeys()) {
        const QVariant light = defaults().value(key);
        if (!light.isValid())
            break;
        scheme[key] = light;
        const QVariant dark = defaults().value(key + setting::darkSuffix);
        scheme[key + setting::darkSuffix] = dark.isValid() ? dark : light;
    }
    return scheme;
}

void ZVColorPrefsPanel::doSetSettings(const QVariantMap& settings)
{
    for (auto entry = settings.begin(); entry != settings.end(); ++entry)
        defaults().setValue(entry.key(), entry.value());
}

QVariantList ZVColorPrefsPanel::factorySettings() const
{
    QVariantMap standard;
    for (const QString& key : colorKeys()) {
        standard[key] = defaults().registeredValue(key);
        standard[key + setting::darkSuffix] = defaults().registeredValue(key + setting::darkSuffix);
    }
    // Stronger lines on a plain ground, for a bright room or a weak screen.
    const QVariantMap contrast{
        {setting::backgroundColor, colorValue(Qt::white)},
        {QString(setting::backgroundColor) + setting::darkSuffix, colorValue(Qt::black)},
        {setting::selectedTrackColor, colorValue(Qt::white)},
        {QString(setting::selectedTrackColor) + setting::darkSuffix, colorValue(QColor("#101010"))},
        {setting::shadeColor, colorValue(QColor("#E4E4E4"))},
        {QString(setting::shadeColor) + setting::darkSuffix, colorValue(QColor("#262626"))},
        {setting::waveformColor, colorValue(QColor("#0B3FA8"))},
        {QString(setting::waveformColor) + setting::darkSuffix, colorValue(QColor("#9FD0FF"))},
        {setting::selectionColor, colorValue(QColor(255, 196, 0, 90))},
        {QString(setting::selectionColor) + setting::darkSuffix, colorValue(QColor(255, 214, 10, 90))},
        {setting::insertionColor, colorValue(Qt::black)},
        {QString(setting::insertionColor) + setting::darkSuffix, colorValue(Qt::white)},
        {setting::playbackColor, colorValue(QColor("#D00000"))},
        {QString(setting::playbackColor) + setting::darkSuffix, colorValue(QColor("#FF4040"))},
        {setting::volumesColor, colorValue(QColor("#B35C00"))},
        {QString(setting::volumesColor) + setting::darkSuffix, colorValue(QColor("#FFC44D"))},
    };
    return {QVariantMap{{ZVSettingsController::nameKey, localized("Standard")},
                        {ZVSettingsController::valueKey, standard}},
            QVariantMap{{ZVSettingsController::nameKey, localized("High Contrast")},
                        {ZVSettingsController::valueKey, contrast}}};
}

QWidget* ZVColorPrefsPanel::makeView()
{
    defaults().setValue(editDarkKey, ZVKorvaneController::isDark());
    auto* view = new QWidget;
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(16);
    controller_ = new ZVSettingsController(*this);
    controller_->setAccessibleName(localized("Color presets"));
    grid->addWidget(new QLabel(localized("Presets")), 0, 0);
    grid->addWidget(controller_, 0, 1, 1, 2, Qt::AlignLeft);
    auto* light = new QLabel(localized("Light"));
    auto* dark = new QLabel(localized("Dark"));
    grid->addWidget(light, 1, 1, Qt::AlignHCenter);
    grid->addWidget(dark, 1, 2, Qt::AlignHCenter);
    int row = 2;
    for (const QString& key : colorKeys()) {
        const QString name = localized(colorNames().at(key));
        auto* label = new QLabel(name);
        grid->addWidget(label, row, 0);
        for (int column : {1, 2}) {
            auto* well = new ColorWell(column == 1 ? key : key + setting::darkSuffix);
            well->setAccessibleName(localized(column == 1 ? "%@, light" : "%@, dark", name));
            well->setToolTip(well->accessibleName());
            grid->addWidget(well, row, column, Qt::AlignHCenter);
        }
        ++row;
    }
    auto* note = new QLabel(localized("The sound views follow the desktop's light or dark look, and use the "
                                      "colours of that column. Changes show at once in open documents."));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(note, row, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row + 1, 1);
    controller_->readSettings();
    return view;
}

void ZVColorPrefsPanel::willUnselect()
{
    if (controller_)
        controller_->saveSettings();
}
