#pragma once

#include "platform/units/Unit.h"

#include <cstdint>
#include <memory>

/// A plug-in's own window, embedded in a window of ours: an LV2 X11 view. What the person changes in it
/// goes to the unit's parameters; the unit's values go back to it on every `idle`.
///
/// Main thread only. The unit must outlive the view.
class UnitView {
public:
    /// Throws `UnitError` when the unit has no view of its own that can be embedded here.
    static std::unique_ptr<UnitView> create(Unit& unit, std::uintptr_t parentWindow);
    virtual ~UnitView() = default;

    /// The view's own window, a child of the parent.
    virtual std::uintptr_t window() const = 0;
    /// The size it asked for, in pixels; zero until it says.
    virtual int width() const = 0;
    virtual int height() const = 0;

    /// Hands it the values that changed and lets it draw; call every few tens of milliseconds. Answers
    /// false once the view has closed itself.
    virtual bool idle() = 0;
};
