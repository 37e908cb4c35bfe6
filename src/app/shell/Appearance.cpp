#include "app/shell/Appearance.h"

#include "framework/ui/ZVKorvaneController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolTip>

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";

enum class ColorScheme { NoPreference, Dark, Light };

struct Shade {
    QPalette::ColorRole role;
    QRgb light;
    QRgb dark;
};

constexpr Shade shades[] = {
    {QPalette::Window, 0xF1F3F6, 0x282C35},      {QPalette::WindowText, 0x1F2937, 0xE5E7EB},
    {QPalette::Base, 0xFFFFFF, 0x1B1E24},        {QPalette::AlternateBase, 0xF7F8FA, 0x22262E},
    {QPalette::Text, 0x1F2937, 0xE5E7EB},        {QPalette::PlaceholderText, 0x667085, 0x9AA3B2},
    {QPalette::Button, 0xF4F5F8, 0x343A46},      {QPalette::ButtonText, 0x1F2937, 0xE5E7EB},
    {QPalette::BrightText, 0xE5484D, 0xFF6369},  {QPalette::Light, 0xFFFFFF, 0x4A5261},
    {QPalette::Midlight, 0xE3E7ED, 0x3A414E},    {QPalette::Mid, 0xC5CBD5, 0x454C5A},
    {QPalette::Dark, 0x9AA3B2, 0x14161B},        {QPalette::Shadow, 0x667085, 0x0B0C0F},
    {QPalette::Highlight, 0x2563C9, 0x3574D4},   {QPalette::HighlightedText, 0xFFFFFF, 0xFFFFFF},
    {QPalette::Link, 0x2563C9, 0x6CB2FF},        {QPalette::LinkVisited, 0x6D4AC4, 0xB69CFF},
    {QPalette::ToolTipBase, 0xFFFFFF, 0x343A46}, {QPalette::ToolTipText, 0x1F2937, 0xE5E7EB},
};

constexpr Shade disabledShades[] = {
    {QPalette::WindowText, 0x9AA3B2, 0x6F7887}, {QPalette::Text, 0x9AA3B2, 0x6F7887},
    {QPalette::ButtonText, 0x9AA3B2, 0x6F7887}, {QPalette::Base, 0xF1F3F6, 0x242830},
    {QPalette::Button, 0xF1F3F6, 0x2C313B},     {QPalette::Highlight, 0xB4BCC9, 0x454C5A},
};

void applyPalette(bool dark)
{
    QPalette palette;
    for (const Shade& shade : shades)
        palette.setColor(shade.role, dark ? shade.dark : shade.light);
    for (const Shade& shade : disabledShades)
        palette.setColor(QPalette::Disabled, shade.role, dark ? shade.dark : shade.light);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
}

class Style final : public QProxyStyle {
public:
    Style()
        : QProxyStyle("Fusion")
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override
    {
        switch (hint) {
        // Alt modifies gestures, so letting go of it must not take the keyboard to the menu bar.
        case SH_MenuBar_AltKeyNavigation:
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_EtchDisabledText: return false;
        case SH_Menu_Scrollable: return true;
        default: return QProxyStyle::styleHint(hint, option, widget, result);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool isIndicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
        if (!button || !isIndicator || !ZVKorvaneController::isDark())
            return QProxyStyle::drawPrimitive(element, option, painter, widget);

        // Fusion outlines with a darker window colour, which in the dark leaves an empty box unseen.
        QStyleOptionButton outlined = *button;
        outlined.palette.setColor(QPalette::Window, option->palette.color(QPalette::PlaceholderText));
        QProxyStyle::drawPrimitive(element, &outlined, painter, widget);
    }
};

} // namespace

Appearance::Appearance()
    : darkTheme_(ZVKorvaneController::isDark()
                 || qEnvironmentVariable("GTK_THEME").contains("dark", Qt::CaseInsensitive))
{
    QApplication::setStyle(new Style);
    applyPalette(darkTheme_);
    askPortal();
}

void Appearance::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));

    auto question = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    question.setArguments({appearanceGroup, colorSchemeKey});
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [=, this] {
        // "Read" wraps the value twice.
        if (const QDBusPendingReply<QDBusVariant> reply = *watcher; reply.isValid())
            settingChanged(appearanceGroup, colorSchemeKey, reply.value().variant().value<QDBusVariant>());
    });
}

void Appearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    const auto scheme = ColorScheme(value.variant().toInt());
    applyPalette(scheme == ColorScheme::Dark || (darkTheme_ && scheme != ColorScheme::Light));
}
