#include "app/window/Zoom.h"

#include <algorithm>
#include <cmath>

namespace zoom {

double levelFor(double zoom, Frame documentLength, double windowWidth)
{
    if (windowWidth - 2 * marginPoints >= 1)
        zoom =
            std::min(zoom, std::max(1000.0, 2.0 * double(documentLength) / (windowWidth - 2 * marginPoints)));
    return std::max(zoom, minZoom);
}

double clampedOffset(double first, double zoom, Frame length, double width)
{
    const double margin = marginPoints * zoom;
    return std::max(std::min(first, double(length) - display(width, zoom) - margin), -margin);
}

View wholeSound(Frame length, double width)
{
    const double usable = std::max(10.0, width - 2 * marginPoints);
    const double extra = marginPoints * double(length) / usable;
    const double zoomed = std::max(minZoom, (double(length) + 2 * extra) / width);
    return {-extra, zoomed};
}

View toRange(Frame start, Frame length, double zoom, double width)
{
    const double points = std::max(60.0, display(width, zoom) / zoom);
    const double perPoint = double(length) / points;
    if (perPoint < 1)
        return {double(start) - std::trunc(points * 0.5), 1};
    return {double(start) - std::trunc(marginPoints * perPoint), perPoint};
}

std::optional<double> followPlayback(const Follow& view, Frame before, Frame now, bool firstRound)
{
    const double right = std::trunc(view.offset + view.display);
    const double last = std::trunc(double(view.length) - view.display);
    const auto limited = [&](double target) { return std::min(std::trunc(target), last); };
    if (firstRound) {
        if (view.offset > double(now) || double(now) > right)
            return limited(double(now) - view.display / 10);
        return std::nullopt;
    }
    const bool paging = view.zoom > 10.1 && !view.continuous;
    if (paging) {
        const bool crossedRight = double(before) < right && double(now) >= right;
        const bool wrapped = double(before) > view.offset && view.offset > double(now) && view.loops;
        if (crossedRight || wrapped)
            return limited(double(now));
        return std::nullopt;
    }
    if (view.offset < double(before) && double(before) <= right)
        return limited(double(now) - view.display / 2);
    return std::nullopt;
}

} // namespace zoom
