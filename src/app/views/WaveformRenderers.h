#pragma once

#include "app/views/WaveformData.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

#include <memory>

class QPainter;

/// What the picture needs beyond the display block.
struct WaveformLook {
    QColor background;
    /// The block's waveform colour, as the person sees it on this track.
    QColor waveform;
    bool showInsertion = true;
};

/// Draws the waveform layer (ground, shade, grid, selection, insertion line, waveform) with QPainter,
/// in points, y down. Main thread.
void paintWaveform(QPainter& painter, const CollectedWaveform& data, const WaveformGeometry& geometry,
                   const WaveformLook& look);

/// Draws the same layer with OpenGL 3.3 into whatever framebuffer is bound: one fragment shader over a
/// float texture of the values. Needs its context current for every call, including destruction.
class GLWaveformRenderer final : protected QOpenGLFunctions_3_3_Core {
public:
    GLWaveformRenderer();
    ~GLWaveformRenderer() override;

    /// False, with the reason in the log, when the context or the shaders will not do.
    bool initialize();
    /// The same with shaders of the caller's.
    bool initialize(const QByteArray& vertexSource, const QByteArray& fragmentSource);
    /// `generation` changes whenever the values do, so that they are uploaded only then.
    void render(const CollectedWaveform& data, std::uint64_t generation, const WaveformLook& look,
                QSize pixels);

private:
    void upload(const CollectedWaveform& data);

    std::unique_ptr<QOpenGLShaderProgram> program_;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint texture_ = 0;
    std::uint64_t uploaded_ = ~std::uint64_t(0);
    int valueCount_ = 0;
    bool initialized_ = false;
};

/// The setting that lets views draw with OpenGL where they can.
constexpr auto useGpuKey = "ZVUseMetal";

/// Whether views draw with OpenGL: on a graphics processor, unless the setting `useGpuKey` is off, as long as
/// nothing failed.
bool gpuDrawingAvailable();
/// Whether they could, whatever the setting says: false without a graphics processor, where OpenGL is
/// drawn in software, and after a failure. Main thread.
bool gpuDrawingPossible();
/// Loads the graphics driver on a worker, which takes a tenth of a second or more, so that the first
/// window need not wait for it on the main thread; without a graphics processor, settles on QPainter
/// at once. Called once at the start; main thread.
void prepareGpuDrawing();
/// After any failure: every view made from now on draws with QPainter.
void disableGpuDrawing();
