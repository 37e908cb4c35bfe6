#pragma once

#include "framework/ui/TimeFormat.h"
#include "platform/system/Shared.h"

#include <QObject>

/// What a field of size 1 counts. The values are those of the setting `displayUnit`.
enum class DisplayUnit { Frames = 0, Seconds = 1, Beats = 2 };

/// Turns lengths and positions into the text that the person chose in the settings, and back.
/// Any thread. `beats` is the tempo per minute; below 10 it stands for the default tempo.
class ZVSoundUnitManager final : public QObject {
    Q_OBJECT

public:
    static ZVSoundUnitManager& sharedInstance();

    /// "invalid" without a usable template or rate.
    QString stringForLength(Frame length, double rate, double beats = 0) const;
    /// 0 without a usable template or rate.
    Frame lengthForString(const QString& text, double rate, double beats = 0) const;
    /// Where a ruler puts its ticks, given the frames that it wants between two labels.
    TickSpacing scaleSpacings(double minimumFrames, double rate, double beats = 0) const;

signals:
    /// Times on screen need to be written again.
    void changed();

private:
    struct Display {
        std::optional<TimeFormat> format;
        DisplayUnit unit = DisplayUnit::Seconds;
        double defaultTempo = 0;

        long double unitFrames(double rate, double beats) const;
    };

    ZVSoundUnitManager();
    void parseSoundUnit();

    Shared<std::shared_ptr<const Display>> display_;
};
