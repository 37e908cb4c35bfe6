#pragma once

#include <QString>

/// What the scan knows of an installed effect, before any instance is made. A value.
struct UnitDescription {
    enum class Kind { Lv2, TimePitch, Varispeed };

    Kind kind = Kind::Lv2;
    /// Unique among installed effects: the plug-in's URI, or a fixed one for the built-in kinds.
    QString uri;
    QString name;
    /// Who made it: the plug-in's project or author. Never empty.
    QString manufacturer;
    /// The plug-in's class, such as "Delay" or "Equaliser"; may be empty.
    QString category;
    /// Main audio inputs and outputs, side chains not counted.
    int audioInputs = 0;
    int audioOutputs = 0;
    /// Whether it brings a window of its own that can be embedded (an X11 one).
    bool hasOwnView = false;

    bool operator==(const UnitDescription&) const = default;
};
