#pragma once

#include "platform/devices/AudioBlock.h"

#include <optional>

/// The arithmetic of a sound window's horizontal zoom, in frames per point, and of its offset, the
/// frame at the left edge of the samples. 15 points of margin lie before the start and after the end.
namespace zoom {

inline constexpr double minZoom = 0.05;
inline constexpr double marginPoints = 15;

/// One can always zoom out to 1000 frames per point, or to twice the document across the window if
/// that is more; never in beyond `minZoom`. A window under a point wide limits nothing but that.
double levelFor(double zoom, Frame documentLength, double windowWidth);

/// The frames visible across a width in points.
inline double display(double width, double zoom)
{
    return (width - 2 * marginPoints) * zoom;
}

/// The offset for showing `first` at a zoom: no further than the end of the sound, plus the margin,
/// filling the view, and no further back than the margin before the start.
double clampedOffset(double first, double zoom, Frame length, double width);

/// The zoom and offset that show the whole sound with a margin on each side.
struct View {
    double offset = 0;
    double zoom = 1;
};
View wholeSound(Frame length, double width);
/// Fills the view with the range and its margins, or centres a short range at 1 frame per point.
View toRange(Frame start, Frame length, double zoom, double width);

/// Where the view goes as the play position moves from `before` to `now`, if anywhere: page by page
/// when zoomed out beyond 10.1 frames per point and not scrolling continuously, else keeping the play
/// position in the middle. `firstRound` brings a position that lies outside into view.
struct Follow {
    double offset;
    double display;
    Frame length;
    double zoom;
    bool continuous;
    bool loops;
};
std::optional<double> followPlayback(const Follow& view, Frame before, Frame now, bool firstRound);

} // namespace zoom
