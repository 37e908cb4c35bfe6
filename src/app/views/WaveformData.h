#pragma once

#include "framework/model/SoundData.h"
#include "framework/model/ZVSoundSelection.h"

#include <QColor>

#include <atomic>
#include <functional>
#include <vector>

/// What a waveform picture is drawn with, besides the values: sizes, colours, selection and grid.
/// Both drawing paths read it; the values are collected for all of it but the selection and colours.
struct DisplayBlock {
    std::uint16_t nChans = 1;
    std::uint16_t drawSummary = 0;
    /// Values per pixel column.
    std::uint16_t oversampling = 2;
    /// 0 without a range, 1 while the window is active, 2 when not.
    std::uint16_t active = 0;
    float magnification = 1;
    std::uint16_t textureWidth = 0;
    std::uint16_t textureHeight = 0;
    /// In pixels on the graphics path, in points on the other.
    std::uint32_t width = 0;
    /// Of one channel's lane.
    std::uint32_t height = 0;
    std::int32_t selStart = 0;
    std::int32_t selEnd = 0;
    float color[4] = {};
    float shade[4] = {};
    float selection[4] = {};
    float insertion[4] = {};
    float firstLine = 0;
    float lineIncrement = 1;
    /// 0 shade and grid, 1 shade only, 2 or more neither.
    std::uint16_t showShade = 0;
    /// 3 all channels, 1 only the first, 2 only the second.
    std::uint16_t selectionType = 3;
    float resolution = 1;
    float lineWidth = 1;
    std::uint16_t selected = 1;
    std::uint16_t padding = 0;
    /// Pixels per frame where single samples show as dots; 0 otherwise.
    float knobs = 0;
    float knobOffset = 0;
    float knobSize = 0;

    /// What the collected values depend on: all but the selection and the colours.
    bool sameValuesAs(const DisplayBlock& other) const;
};
static_assert(sizeof(DisplayBlock) == 132);

/// Where a view stands, as the main thread sees it when it asks for values.
struct WaveformGeometry {
    bool gpu = false;
    int channels = 1;
    double rate = 44100;
    double beats = 0;
    /// Frames per point.
    double zoom = 1;
    /// The sound's frame at x = 0, and where the sound starts in its document.
    double firstFrame = 0;
    Frame soundOffset = 0;
    double pointsWidth = 0;
    double pointsHeight = 0;
    /// Pixels.
    int gridWidth = 0;
    int gridHeight = 0;
    float magnification = 1;
    int gridStatus = 0;
    ZVSoundSelection selection;
    bool enabled = true;
    bool selected = true;

    double posToScreen(double frame) const { return (frame - firstFrame) / zoom; }
    double screenToPos(double x) const { return firstFrame + zoom * x; }
};

/// Values for each unit of the block's width: pixels on the graphics path, points on the other.
double valuesPerPoint(const WaveformGeometry& geometry, const DisplayBlock& block);

/// More than this many frames per point are drawn from the sound's summary.
bool drawsSummary(double zoom, double rate);

/// The block for that geometry, with the colours of the present appearance. Main thread.
DisplayBlock prepareDisplayBlock(const WaveformGeometry& geometry, const QColor& waveform,
                                 const QColor& shade, const QColor& selection, const QColor& insertion);

/// The values of one view: for each channel, in lane order, `count` numbers from -1 to 1.
struct CollectedWaveform {
    DisplayBlock block;
    std::vector<std::vector<float>> channels;
};

/// Fills the values for the block; false when `abandoned` was raised meanwhile or there is nothing to
/// show. Any thread.
bool collectWaveform(const SoundData& sound, const WaveformGeometry& geometry, CollectedWaveform& into,
                     const std::atomic<bool>& abandoned);

/// The raw-mode reducer: `out.size()` values over `span` frames of `samples`, starting `offset` frames in.
/// Keeps peaks and troughs, so that one loud sample among thousands still shows.
bool sampleSound(std::span<const float> samples, double span, double offset, std::span<float> out,
                 const DisplayBlock& block, const std::atomic<bool>& abandoned);
