#include "app/views/WaveformRenderers.h"
#include "app/views/ZVSoundView.h"

#include "support/Testing.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "platform/system/Bundle.h"

namespace {

// The OpenGL path is what falls back, and the private display draws it in software.
[[maybe_unused]] const bool softwareOpenGL = qputenv("KORVANE_SOFTWARE_OPENGL", "1");

} // namespace

// In a program of its own, since the fall-back lasts for the whole process.
TEST(FallBack, AShaderThatFailsLeavesQPainterForEveryViewAfter)
{
    ASSERT_TRUE(gpuDrawingAvailable());
    {
        QOpenGLContext context;
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(format);
        ASSERT_TRUE(context.create());
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        GLWaveformRenderer broken;
        QFile vertex(resourcePath("shaders/waveform.vert"));
        ASSERT_TRUE(vertex.open(QIODevice::ReadOnly));
        EXPECT_FALSE(
            broken.initialize(vertex.readAll(), "#version 330 core\nvoid main() { undefined(); }\n"));
        context.doneCurrent();
    }

    ZVSoundView first;
    first.resize(400, 100);
    first.show();
    EXPECT_TRUE(first.usesGpu());
    first.fallBackToPainter();
    EXPECT_FALSE(first.usesGpu());
    ZVSoundView later;
    EXPECT_FALSE(later.usesGpu());
    EXPECT_FALSE(gpuDrawingAvailable());
}
