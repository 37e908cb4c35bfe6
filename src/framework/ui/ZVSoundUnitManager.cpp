#include "framework/ui/ZVSoundUnitManager.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>

namespace {

constexpr auto standardTemplate = "|60:2|'|1:2|''|1/1000:3|";
constexpr double slowestTempo = 10;

} // namespace

ZVSoundUnitManager& ZVSoundUnitManager::sharedInstance()
{
    static ZVSoundUnitManager manager;
    return manager;
}

ZVSoundUnitManager::ZVSoundUnitManager()
{
    // The first caller may be a worker, which has no event loop to hear of changes in.
    if (const auto* application = QCoreApplication::instance())
        moveToThread(application->thread());

    parseSoundUnit();
    defaults().observe({setting::displayFormat, setting::displayUnit, setting::defaultRhythm}, this, [this] {
        parseSoundUnit();
        emit changed();
    });
}

void ZVSoundUnitManager::parseSoundUnit()
{
    display_.set(std::make_shared<Display>(Display{
        .format = TimeFormat::parse(defaults().stringForKey(setting::displayFormat, standardTemplate)),
        .unit = DisplayUnit(defaults().intForKey(setting::displayUnit, int(DisplayUnit::Seconds))),
        .defaultTempo = std::max(slowestTempo, defaults().floatForKey(setting::defaultRhythm)),
    }));
}

long double ZVSoundUnitManager::Display::unitFrames(double rate, double beats) const
{
    switch (unit) {
    case DisplayUnit::Seconds: return rate;
    case DisplayUnit::Beats: return 60.0L * rate / (beats >= slowestTempo ? beats : defaultTempo);
    default: return 1;
    }
}

QString ZVSoundUnitManager::stringForLength(Frame length, double rate, double beats) const
{
    const auto display = display_.get();
    if (!display->format || rate < 1)
        return localized("invalid");
    return display->format->format(length, display->unitFrames(rate, beats));
}

Frame ZVSoundUnitManager::lengthForString(const QString& text, double rate, double beats) const
{
    const auto display = display_.get();
    if (!display->format || rate < 1)
        return 0;
    return display->format->scan(text, display->unitFrames(rate, beats));
}

TickSpacing ZVSoundUnitManager::scaleSpacings(double minimumFrames, double rate, double beats) const
{
    const auto display = display_.get();
    if (!display->format)
        return {minimumFrames};
    return display->format->tickSpacing(minimumFrames,
                                        double(display->unitFrames(rate < 1000 ? 44100 : rate, beats)));
}
