#pragma once

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVScrollableController.h"
#include "app/window/ZVSoundWindowController.h"

/// Hands the views' scrolling and zooming to the window, which keeps the one zoom and offset and their
/// limits, and pushes them back into every view that it keeps in step.
class WindowScroller final : public ZVScrollableController {
public:
    explicit WindowScroller(ZVSoundWindowController& window)
        : ZVScrollableController(&window)
        , window_(window)
    {
        setMinZoom(zoom::minZoom);
        setUnusedSpace(float(2 * zoom::marginPoints));
    }

    /// The views count from the left edge of the margin, this controller from the sample area.
    void apply(double offset, double zoom)
    {
        ZVScrollableController::scrollTo(offset + zoom::marginPoints * zoom, zoom);
    }

    void keepInStep(ZVScrollableTarget* view)
    {
        addView(view);
        setOffsetForView(float(zoom::marginPoints), view);
        view->setZoomLevelAndOffset(window_.zoom(), window_.offset());
    }

    double levelFor(double level) override
    {
        return zoom::levelFor(level, window_.document().length(), window_.width());
    }
    void scrollTo(double frame, double level) override
    {
        window_.scrollTo(frame - zoom::marginPoints * levelFor(level), level);
    }
    void scrollToRange(double left, double right) override { window_.scrollToRange(left, right); }
    void setWheelZoomLevel(double level, double pointerX) override
    {
        window_.setWheelZoomLevel(level, pointerX);
    }
    bool wholeViewShown() const override { return window_.wholeViewShown(); }
    void toggleWholeView() override { window_.toggleWholeView(false); }
    double leftPos() const override { return window_.offset(); }
    double rightPos() const override { return window_.offset() + viewWidth(); }
    double viewWidth() const override { return window_.display() + 2 * zoom::marginPoints * window_.zoom(); }

private:
    ZVSoundWindowController& window_;
};
