#pragma once

#include "platform/units/Unit.h"

#include <QStringList>

#include <optional>

/// The effects installed on this machine: every LV2 plug-in with audio in and out that is no instrument,
/// and the built-in time-pitch. Scanned once per run; plug-ins installed later appear after a restart.
/// The built-in varispeed is not listed, since it changes the length; `create` makes it from
/// `VarispeedUnit::describe`. Any thread.
class UnitCatalog {
public:
    /// Starts the scan on a worker, so that it is done by the time it is needed.
    static void scanInBackground();
    /// Whether `effects` would answer without waiting.
    static bool scanned();
    /// Every installed effect, the built-in one first, then the plug-ins in the order found. Waits for the
    /// scan.
    static const std::vector<UnitDescription>& effects();
    static std::optional<UnitDescription> find(const QString& uri);

    /// The folders where LV2 plug-ins are looked for, in order, for messages.
    static QStringList folders();

    /// A new instance, not yet initialised. Throws `UnitError` with a sentence for the person.
    static std::unique_ptr<Unit> create(const UnitDescription& description);

    /// URIs of the built-in effects.
    static constexpr auto timePitchUri = "urn:korvane:effects:time-pitch";
    static constexpr auto varispeedUri = "urn:korvane:effects:varispeed";
};
