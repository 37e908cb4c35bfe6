#pragma once

#include <QString>
#include <QVariantMap>

#include <vector>

/// One named value of a list parameter.
struct UnitScalePoint {
    float value = 0;
    QString label;
};

/// A control of an effect plug-in, as the generic view shows it. Fixed for the life of the unit.
struct UnitParameter {
    /// Stable across versions of the plug-in; settings store values by it.
    QString symbol;
    QString name;
    float minimum = 0;
    float maximum = 1;
    float defaultValue = 0;
    /// An on-off switch: 0 or the maximum.
    bool toggled = false;
    bool integer = false;
    /// Only the values of `scalePoints` are meant, and others move to the nearest; a list, not a slider.
    bool enumeration = false;
    /// A slider that moves through the range on a logarithmic scale.
    bool logarithmic = false;
    /// A value that the plug-in reports, such as a meter, rather than one set by the person.
    bool output = false;
    /// Short text for after the number, such as "dB", "Hz" or "%"; empty when there is none.
    QString unit;
    std::vector<UnitScalePoint> scalePoints;
};

/// A set of settings that comes with the plug-in.
struct UnitPreset {
    QString name;
    /// A state as `Unit::state` gives it.
    QVariantMap state;
};
