#include "app/views/WaveformRenderers.h"

#include "platform/system/Bundle.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <future>

namespace {

QColor colorOf(const float (&rgba)[4], bool premultiplied)
{
    const float alpha = rgba[3];
    const float divisor = premultiplied && alpha > 0 ? alpha : 1.0f;
    return QColor::fromRgbF(std::min(1.0f, rgba[0] / divisor), std::min(1.0f, rgba[1] / divisor),
                            std::min(1.0f, rgba[2] / divisor), alpha);
}

bool laneSelected(const DisplayBlock& block, int lane)
{
    return block.selectionType == 3 || (block.selectionType == 1 && lane == 0)
           || (block.selectionType == 2 && lane == 1);
}

void paintGrid(QPainter& painter, const DisplayBlock& block, const WaveformLook& look, double width)
{
    const QColor shade = colorOf(block.shade, true);
    const double half = block.height * 0.5;
    for (int lane = 0; lane < block.nChans; ++lane) {
        const double top = lane * double(block.height);
        if (block.showShade <= 1)
            painter.fillRect(QRectF(0, top, width, half), shade);
        if (block.showShade != 0)
            continue;
        for (int part = 0; part < 2; ++part) {
            const double partTop = top + part * half;
            // Lines in the shaded half are cut out of the shade; in the other half they are shade.
            painter.setPen(QPen(part == 0 ? look.background : shade, 1));
            const double middle = partTop + std::floor(half * 0.5) + 0.5;
            painter.drawLine(QPointF(0, middle), QPointF(width, middle));
            // The lines fall in the columns of the ruler's ticks, which stand half a point further on.
            for (int line = 0; block.lineIncrement > 0; ++line) {
                const double x = block.firstLine + 0.5 + double(line) * block.lineIncrement;
                if (!(x < width))
                    break;
                if (x >= 0)
                    painter.drawLine(QPointF(std::floor(x) + 0.5, partTop),
                                     QPointF(std::floor(x) + 0.5, partTop + half));
            }
        }
    }
}

/// 0 no range, 1 filled, 2 outlined: filled only on the current track of the main window, so that the
/// range an edit will take stands out from those of the other tracks.
int selectionMode(const DisplayBlock& block)
{
    return block.active == 1 && !block.selected ? 2 : block.active;
}

/// The filled range and the insertion line go under the waveform, the outline over it: drawn in the
/// translucent colour of a fill, and under the waveform, it could hardly be seen.
void paintSelection(QPainter& painter, const DisplayBlock& block, const WaveformLook& look, bool outline)
{
    const int mode = selectionMode(block);
    if ((mode == 2) != outline)
        return;
    const QColor selection = colorOf(block.selection, true);
    for (int lane = 0; lane < block.nChans; ++lane) {
        if (!laneSelected(block, lane))
            continue;
        const QRectF laneRect(0, lane * double(block.height), block.width, block.height);
        if (mode == 1) {
            painter.fillRect(
                QRectF(block.selStart, laneRect.top(), block.selEnd - block.selStart, laneRect.height()),
                selection);
        } else if (mode == 2) {
            QColor opaque = selection;
            opaque.setAlphaF(1);
            painter.setPen(QPen(opaque, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(block.selStart + 1, laneRect.top() + 1, block.selEnd - block.selStart - 2,
                                    laneRect.height() - 2));
        } else if (look.showInsertion) {
            painter.fillRect(QRectF(block.selStart, laneRect.top(), 2, laneRect.height()),
                             colorOf(block.insertion, true));
        }
    }
}

/// The device's pixels of a column's bar `height` high from `top`, rounded as a fill of that rectangle
/// without antialiasing rounds them: on the device, so that at twice the pixels a bar keeps its half
/// points.
QRect columnBar(const QTransform& toDevice, double x, double top, double height)
{
    const QRectF bar = toDevice.mapRect(QRectF(x, top, 1, height));
    const int left = qRound(bar.left());
    const int upper = qRound(bar.top());
    return {left, upper, qRound(bar.right()) - left, qRound(bar.bottom()) - upper};
}

/// The pixels of bars ordered from left to right, as runs along each row: a fill sets a row's pixels
/// at once, and a column's one row at a time.
std::vector<QRect> rowRuns(const std::vector<QRect>& bars)
{
    std::vector<QRect> runs;
    if (bars.empty())
        return runs;
    int top = bars.front().top();
    int bottom = top;
    for (const QRect& bar : bars) {
        top = std::min(top, bar.top());
        bottom = std::max(bottom, bar.top() + bar.height());
    }
    for (int y = top; y < bottom; ++y) {
        int start = 0;
        int end = 0;
        bool open = false;
        for (const QRect& bar : bars) {
            if (y < bar.top() || y >= bar.top() + bar.height() || bar.width() <= 0)
                continue;
            const int left = bar.left();
            const int right = left + bar.width();
            if (open && left <= end) {
                end = std::max(end, right);
                continue;
            }
            if (open)
                runs.emplace_back(start, y, end - start, 1);
            start = left;
            end = right;
            open = true;
        }
        if (open)
            runs.emplace_back(start, y, end - start, 1);
    }
    return runs;
}

/// All the bars of a channel, in the device's pixels, in one call, which costs a fraction of a fill for
/// each column.
void fillBars(QPainter& painter, const std::vector<QRect>& bars, const QColor& ink)
{
    const std::vector<QRect> runs = rowRuns(bars);
    painter.save();
    // The runs are in the device's pixels, so they are drawn without the scale from points to those.
    const QTransform pointsToDevice = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(pointsToDevice.inverted());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRects(runs.data(), int(runs.size()));
    painter.restore();
}

void paintChannel(QPainter& painter, const std::vector<float>& values, int lane, const DisplayBlock& block,
                  double perPoint, double zoom)
{
    const double half = block.height * 0.5;
    const double top = lane * double(block.height);
    const auto count = std::min(values.size(), std::size_t(block.width * perPoint + 1));
    const auto clamped = [&](std::size_t i) {
        return std::clamp(double(values[i]) * block.magnification, -1.0, 1.0);
    };
    const QColor ink = painter.pen().color();
    const QTransform toDevice = painter.deviceTransform();

    if (block.drawSummary) {
        // Each column of peaks is one bar from its trough to its crest, as wide as the column; what a
        // zig-zag between them would cover, at a fraction of the cost.
        const auto perColumn = std::max<std::size_t>(1, std::size_t(perPoint));
        painter.setRenderHint(QPainter::Antialiasing, false);
        std::vector<QRect> bars;
        bars.reserve(count / perColumn + 1);
        for (std::size_t first = 0; first < count; first += perColumn) {
            double peak = 0;
            for (std::size_t i = first; i < std::min(count, first + perColumn); ++i)
                peak = std::max(peak, std::abs(clamped(i)));
            bars.push_back(columnBar(toDevice, double(first) / perPoint, top + half * (1 - peak) - 0.6,
                                     2 * half * peak + 1.2));
        }
        fillBars(painter, bars, ink);
        return;
    }

    if (zoom >= 2) {
        // Several frames to a point: each column is a bar over what the line through the values, with
        // its width of 1.2, would cover in it, as on the graphics path. A bar over the column's own
        // values alone, or joined half-way to its neighbours, leaves a notch at the centre line in
        // every column around a crest of a tone of a few points a period, where the line crosses.
        const auto perColumn = std::max<std::size_t>(1, std::size_t(perPoint));
        const double reach = 0.6 * perPoint;
        const auto lineAt = [&](double place) {
            place = std::clamp(place, 0.0, double(count - 1));
            const auto below = std::size_t(place);
            const double part = place - double(below);
            return part > 0 ? clamped(below) * (1 - part) + clamped(below + 1) * part : clamped(below);
        };
        painter.setRenderHint(QPainter::Antialiasing, false);
        std::vector<QRect> bars;
        bars.reserve(count / perColumn + 1);
        for (std::size_t first = 0; first < count; first += perColumn) {
            const double from = double(first) - reach;
            const double to = double(first + perColumn) + reach;
            double lowest = std::min(lineAt(from), lineAt(to));
            double highest = std::max(lineAt(from), lineAt(to));
            for (auto i = std::size_t(std::max(0.0, std::ceil(from))); double(i) <= to && i < count; ++i) {
                lowest = std::min(lowest, clamped(i));
                highest = std::max(highest, clamped(i));
            }
            bars.push_back(columnBar(toDevice, double(first) / perPoint, top + half * (1 - highest) - 0.6,
                                     half * (highest - lowest) + 1.2));
        }
        fillBars(painter, bars, ink);
        return;
    }

    std::vector<QPointF> points(count);
    for (std::size_t i = 0; i < count; ++i)
        points[i] = {double(i) / perPoint + 0.5 / zoom, top + half * (1 - clamped(i))};
    if (zoom < 0.01) {
        painter.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoints(points.data(), int(points.size()));
        return;
    }
    painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    // Short runs, each from the last point of the one before: one long path of crossing lines
    // costs far more to stroke.
    constexpr std::size_t run = 20;
    for (std::size_t first = 0; first + 1 < points.size(); first += run - 1)
        painter.drawPolyline(points.data() + first, int(std::min(run, points.size() - first)));
}

bool gpuFailed = false;
std::optional<bool> gpuWorks;

QSurfaceFormat coreProfile()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

/// The developers' switch that the tests of the OpenGL path set to take it where it is drawn in software.
bool softwareOpenGLWanted()
{
    return qEnvironmentVariableIsSet("KORVANE_SOFTWARE_OPENGL");
}

/// Without a device node of a graphics processor, OpenGL can only be drawn in software: then neither
/// the driver nor a context is worth the tenth of a second they take to load at the start. Mesa's
/// drivers for hardware open a node under /dev/dri, NVIDIA's own driver one named /dev/nvidia*.
bool graphicsProcessorPresent()
{
    return !QDir("/dev/dri").entryList({"card*", "renderD*"}, QDir::System).isEmpty()
           || !QDir("/dev").entryList({"nvidia*"}, QDir::System).isEmpty();
}

/// Made once the graphics driver is loaded, which `prepareGpuDrawing` starts.
std::future<void> driverLoaded;

bool probeContext()
{
    if (driverLoaded.valid())
        driverLoaded.get();
    QOpenGLContext context;
    context.setFormat(coreProfile());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return false;
    const auto version = context.format().version();
    const QString renderer =
        QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    if (version < qMakePair(3, 3)) {
        qCWarning(ZVLogger) << "No OpenGL 3.3 context: falling back to QPainter drawing";
        return false;
    }
    // A renderer in software draws no faster than QPainter, costs a second of compiling at the first
    // window, and makes each repaint of any control compose the whole window through OpenGL, which
    // holds up the main thread for tens of milliseconds. The tests of the drawing paths set
    // KORVANE_SOFTWARE_OPENGL, a switch for developers, to try this path on the private display anyway.
    static const QRegularExpression software("llvmpipe|softpipe|swrast|software rasterizer",
                                             QRegularExpression::CaseInsensitiveOption);
    if (renderer.contains(software) && !softwareOpenGLWanted()) {
        qCInfo(ZVLogger).noquote() << "OpenGL is drawn in software (" + renderer + "): drawing with QPainter";
        return false;
    }
    return true;
}

} // namespace

void paintWaveform(QPainter& painter, const CollectedWaveform& data, const WaveformGeometry& geometry,
                   const WaveformLook& look)
{
    const DisplayBlock& block = data.block;
    const double width = geometry.pointsWidth;
    painter.fillRect(QRectF(0, 0, width, geometry.pointsHeight), look.background);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintGrid(painter, block, look, width);
    paintSelection(painter, block, look, false);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(look.waveform);
    const double perPoint = valuesPerPoint(geometry, block);
    const int lanes = std::min<int>(block.nChans, int(data.channels.size()));
    for (int lane = 0; lane < lanes; ++lane)
        if (!data.channels[std::size_t(lane)].empty())
            paintChannel(painter, data.channels[std::size_t(lane)], lane, block, perPoint, geometry.zoom);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintSelection(painter, block, look, true);
}

GLWaveformRenderer::GLWaveformRenderer() = default;

GLWaveformRenderer::~GLWaveformRenderer()
{
    if (!initialized_ || !QOpenGLContext::currentContext())
        return;
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
}

bool GLWaveformRenderer::initialize()
{
    const auto source = [](const QString& name) {
        QFile file(resourcePath("shaders/" + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    return initialize(source("waveform.vert"), source("waveform.frag"));
}

bool GLWaveformRenderer::initialize(const QByteArray& vertex, const QByteArray& fragment)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || context->format().version() < qMakePair(3, 3) || !initializeOpenGLFunctions()) {
        qCWarning(ZVLogger) << "OpenGL 3.3 is not available";
        return false;
    }
    program_ = std::make_unique<QOpenGLShaderProgram>();
    if (vertex.isEmpty() || fragment.isEmpty()
        || !program_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex)
        || !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program_->link()) {
        qCWarning(ZVLogger).noquote() << "Failed to build the waveform shaders:" << program_->log();
        program_.reset();
        return false;
    }

    static constexpr float quad[] = {-1, 1, -1, -1, 1, -1, 1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    initialized_ = glGetError() == GL_NO_ERROR;
    if (!initialized_)
        qCWarning(ZVLogger) << "Failed to set up the waveform's OpenGL objects";
    return initialized_;
}

void GLWaveformRenderer::upload(const CollectedWaveform& data)
{
    const DisplayBlock& block = data.block;
    const int width = std::max<int>(1, block.textureWidth);
    const int height = std::max<int>(1, block.textureHeight);
    const int channels = std::max(1, int(data.channels.size()));
    std::vector<float> texels(std::size_t(width * height * channels), 0.0f);
    for (int channel = 0; channel < int(data.channels.size()); ++channel) {
        const std::vector<float>& values = data.channels[std::size_t(channel)];
        const auto count = std::min(values.size(), std::size_t(width * height));
        std::copy_n(values.begin(), count, texels.begin() + std::ptrdiff_t(channel) * width * height);
    }
    valueCount_ =
        data.channels.empty() ? 0 : int(std::min(data.channels[0].size(), std::size_t(width * height)));

    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, width, height * channels, 0, GL_RED, GL_FLOAT, texels.data());
}

void GLWaveformRenderer::render(const CollectedWaveform& data, std::uint64_t generation,
                                const WaveformLook& look, QSize pixels)
{
    const DisplayBlock& block = data.block;
    const auto premultiplied = [](const QColor& color) {
        const float alpha = float(color.alphaF());
        return QVector4D(float(color.redF()) * alpha, float(color.greenF()) * alpha,
                         float(color.blueF()) * alpha, alpha);
    };
    glViewport(0, 0, pixels.width(), pixels.height());
    glClearColor(float(look.background.redF()), float(look.background.greenF()),
                 float(look.background.blueF()), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!initialized_ || data.channels.empty() || data.channels[0].empty() || block.height == 0)
        return;
    if (generation != uploaded_) {
        upload(data);
        uploaded_ = generation;
    }

    program_->bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    program_->setUniformValue("values", 0);
    program_->setUniformValue("valueCount", valueCount_);
    program_->setUniformValue("textureWidth", std::max<int>(1, block.textureWidth));
    program_->setUniformValue("textureHeight", std::max<int>(1, block.textureHeight));
    program_->setUniformValue("nChans", int(block.nChans));
    program_->setUniformValue("drawSummary", int(block.drawSummary));
    program_->setUniformValue("oversampling", int(block.oversampling));
    program_->setUniformValue("laneHeight", int(block.height));
    program_->setUniformValue("gridHeight", pixels.height());
    program_->setUniformValue("selectionActive", selectionMode(block));
    program_->setUniformValue("selStart", block.selStart);
    program_->setUniformValue("selEnd", block.selEnd);
    program_->setUniformValue("selectionType", int(block.selectionType));
    program_->setUniformValue("showShade", int(block.showShade));
    program_->setUniformValue("showInsertion", int(look.showInsertion));
    program_->setUniformValue("magnification", block.magnification);
    program_->setUniformValue("firstLine", block.firstLine);
    program_->setUniformValue("lineIncrement", block.lineIncrement);
    program_->setUniformValue("lineWidth", block.lineWidth * block.resolution);
    program_->setUniformValue("knobs", block.knobs);
    program_->setUniformValue("knobOffset", block.knobOffset);
    program_->setUniformValue("knobSize", block.knobSize);
    program_->setUniformValue("background", premultiplied(look.background));
    program_->setUniformValue("waveform",
                              QVector4D(float(look.waveform.redF()), float(look.waveform.greenF()),
                                        float(look.waveform.blueF()), float(look.waveform.alphaF())));
    program_->setUniformValue("shade",
                              QVector4D(block.shade[0], block.shade[1], block.shade[2], block.shade[3]));
    program_->setUniformValue("selection", QVector4D(block.selection[0], block.selection[1],
                                                     block.selection[2], block.selection[3]));
    program_->setUniformValue("insertion", QVector4D(block.insertion[0], block.insertion[1],
                                                     block.insertion[2], block.insertion[3]));
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    program_->release();
}

void prepareGpuDrawing()
{
    if (gpuWorks || driverLoaded.valid() || !defaults().boolForKey(useGpuKey, true))
        return;
    if (!graphicsProcessorPresent() && !softwareOpenGLWanted()) {
        qCInfo(ZVLogger) << "No graphics processor: drawing with QPainter";
        gpuWorks = false;
        return;
    }
    auto loading = std::make_shared<std::promise<void>>();
    driverLoaded = loading->get_future();
    // The driver is what the first context loads, on whichever thread makes it.
    async([loading] {
        QOpenGLContext context;
        context.setFormat(coreProfile());
        context.create();
        loading->set_value();
    });
}

bool gpuDrawingAvailable()
{
    return defaults().boolForKey(useGpuKey, true) && gpuDrawingPossible();
}

bool gpuDrawingPossible()
{
    if (gpuFailed)
        return false;
    if (!gpuWorks)
        gpuWorks = (graphicsProcessorPresent() || softwareOpenGLWanted()) && probeContext();
    return *gpuWorks;
}

void disableGpuDrawing()
{
    gpuFailed = true;
}
