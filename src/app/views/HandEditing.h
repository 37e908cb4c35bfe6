#pragma once

#include "framework/model/ZVSound.h"
#include "framework/model/ZVVolumeList.h"

#include <QString>

#include <utility>

class ZVMarkerList;

/// The arithmetic of editing by hand in a track's waveform: key steps, snapping, the sample pencil and
/// the envelope's scale. Plain functions, so that they need no window.
namespace hand {

/// One screen point in frames, at least one.
Frame keyStep(double framesPerPoint);

/// Which edge keyboard extension moves: -1 the start, 1 the end, 0 not yet chosen.
struct EdgeExtension {
    ZVSoundSelection selection;
    int mode = 0;
    /// The edge that moved.
    Frame moved = 0;
};
/// Moves an edge leftwards to `to(edge)`; the edges never cross and stay within [0, length].
EdgeExtension extendLeft(ZVSoundSelection selection, int mode, Frame length,
                         const std::function<Frame(Frame)>& to);
EdgeExtension extendRight(ZVSoundSelection selection, int mode, Frame length,
                          const std::function<Frame(Frame)>& to);

/// Where a dragged frame lands: back on the caret it started from when within three points of it, else on
/// the last marker within three points, else where it is. Markers are document frames, `offset` away.
Frame snappedLocation(Frame frame, double framesPerPoint, const std::optional<ZVSoundSelection>& started,
                      const ZVMarkerList* markers, Frame offset);

/// The sample value of a height counted from the bottom of a view `height` high: a mono sound spans the
/// whole height, in more channels channel 0 the upper half and channel 1 the lower.
/// How far the pointer at `mouseX` (in the view's points) lies beyond the view's left and right edges;
/// positive beyond them. A view within 20 points of the screen's edge lets the pointer count as beyond
/// it from 20 points before the screen's edge, since the pointer cannot leave the screen.
std::pair<double, double> beyondEdges(double mouseX, double viewLeft, double viewWidth, double screenLeft,
                                      double screenWidth);
/// The step by which a selection dragged `dragPoints` from its anchor scrolls the view, in points
/// towards the start; 0 while the pointer stays within the view or the drag is short.
int autoScrollStep(std::pair<double, double> beyond, double dragPoints);

float pencilValue(double yUp, double height, int channels, int channel);

/// One stroke of the pencil from (f0, c0) to (f1, c1) in one channel of a float sound, the ends held to
/// [first, last] and within the sound. The values are as heard: each is divided by the gain there, and
/// where the gain is 0 the frames are left as they are.
void drawPencilSegment(ZVSound& sound, int channel, Frame first, Frame last, Frame f0, float c0, Frame f1,
                       float c1, const ZVVolumeList& volumes, float magnification);

/// Between values and heights counted from the bottom of a view `height` high, 4 points in at each end.
float screenToVolume(double yUp, double height, const ZVVolumeList& envelope);
double volumeToScreen(float value, double height, const ZVVolumeList& envelope);

/// The floating label of a dragged point: "6.0 dB", "-∞ dB", "0.5 (L)", "Center".
QString envelopeLabel(EnvelopeType type, float value);

/// The factors of the left and right channel at a pan (positive towards the left) and a gain.
std::pair<float, float> panGains(float pan, float volume);

} // namespace hand
