#include "app/views/ZVSoundView.h"

#include "app/views/WaveformRenderers.h"
#include "framework/core/SettingKeys.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/UserDefaults.h"

#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr auto noShadowKey = "ZVNoShadow";

QColor blended(const QColor& color, const QColor& towards, float share)
{
    return QColor::fromRgbF(float(color.redF()) * (1 - share) + float(towards.redF()) * share,
                            float(color.greenF()) * (1 - share) + float(towards.greenF()) * share,
                            float(color.blueF()) * (1 - share) + float(towards.blueF()) * share,
                            float(color.alphaF()));
}

/// The waveform layer, drawn with QPainter.
class PainterLayer final : public QWidget {
public:
    explicit PainterLayer(ZVSoundView& owner)
        : QWidget(&owner)
        , owner_(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

private:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        owner_.paintWaveformLayer(painter);
    }

    ZVSoundView& owner_;
};

/// The waveform layer, drawn by the graphics processor.
class GpuLayer final : public QOpenGLWidget {
public:
    explicit GpuLayer(ZVSoundView& owner)
        : QOpenGLWidget(&owner)
        , owner_(owner)
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        setFormat(format);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    ~GpuLayer() override
    {
        makeCurrent();
        renderer_.reset();
        doneCurrent();
    }

private:
    void initializeGL() override
    {
        renderer_ = std::make_unique<GLWaveformRenderer>();
        if (!renderer_->initialize()) {
            renderer_.reset();
            QTimer::singleShot(0, &owner_, [owner = &owner_] { owner->fallBackToPainter(); });
        }
    }

    void paintGL() override
    {
        if (renderer_)
            owner_.renderGpu(*renderer_, size() * devicePixelRatio());
    }

    ZVSoundView& owner_;
    std::unique_ptr<GLWaveformRenderer> renderer_;
};

/// Above the waveform: what lies outside the sound, the play head and the frame.
class TopLayer final : public QWidget {
public:
    explicit TopLayer(ZVSoundView& owner)
        : QWidget(&owner)
        , owner_(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

private:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        owner_.paintTopLayer(painter);
    }

    ZVSoundView& owner_;
};

} // namespace

ZVSoundView::ZVSoundView(QWidget* parent)
    : ZVScrollableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Waveform"));
    alwaysShowPlay_ = defaults().boolForKey(setting::alwaysShowPlayback);
    showPlay_ = alwaysShowPlay_;
    ZVScrollableView::setZoomLevel(1.0);
    buildLayers();
    defaults().observe({setting::backgroundColor, setting::waveformColor, setting::shadeColor,
                        setting::insertionColor, setting::selectionColor, setting::playbackColor,
                        setting::selectedTrackColor, gridStatusKey,
                        QString(setting::backgroundColor) + setting::darkSuffix,
                        QString(setting::waveformColor) + setting::darkSuffix,
                        QString(setting::shadeColor) + setting::darkSuffix,
                        QString(setting::insertionColor) + setting::darkSuffix,
                        QString(setting::selectionColor) + setting::darkSuffix,
                        QString(setting::playbackColor) + setting::darkSuffix,
                        QString(setting::selectedTrackColor) + setting::darkSuffix},
                       this, [this] { updateAll(); });
    defaults().observe({setting::alwaysShowPlayback}, this, [this] {
        alwaysShowPlay_ = defaults().boolForKey(setting::alwaysShowPlayback);
        setShowPlay(playing_);
    });
}

ZVSoundView::~ZVSoundView() = default;

void ZVSoundView::buildLayers()
{
    delete middle_;
    delete topLayer_;
    useGpu_ = gpuDrawingAvailable();
    if (useGpu_)
        middle_ = new GpuLayer(*this);
    else
        middle_ = new PainterLayer(*this);
    topLayer_ = new TopLayer(*this);
    middle_->setGeometry(rect());
    topLayer_->setGeometry(rect());
    middle_->show();
    topLayer_->show();
    topLayer_->raise();
    reloadSoundData();
}

void ZVSoundView::fallBackToPainter()
{
    disableGpuDrawing();
    if (useGpu_)
        buildLayers();
}

void ZVSoundView::setSound(SoundPtr sound)
{
    disconnect(soundChanged_);
    disconnect(selectionChanged_);
    sound_ = std::move(sound);
    if (sound_) {
        chans_ = sound_->quality().channels;
        totalSize_ = sound_->length();
        soundChanged_ = connect(sound_.get(), &ZVSound::changed, this, [this] {
            chans_ = sound_->quality().channels;
            totalSize_ = sound_->length();
            reloadSoundData();
            updateAll();
        });
        selectionChanged_ = connect(sound_.get(), &ZVSound::selectionChanged, this, [this] { updateAll(); });
    }
    reloadSoundData();
    updateAll();
}

void ZVSoundView::setZoomLevel(double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0)
        return;
    ZVScrollableView::setZoomLevel(zoom);
    delta_ = 1 / zoom;
    pointOffset_ = 0;
    width_ = std::trunc(width() / delta_);
    playHeadPos_ = 0;
}

void ZVSoundView::setZoomLevelAndOffset(double zoom, double documentOffset)
{
    setZoomLevel(zoom);
    realOffset_ = pointOffset_ / delta_ + (documentOffset - double(shift_));
    reloadSoundData();
    updateAll();
}

void ZVSoundView::setOffset(double documentOffset)
{
    const double distance = documentOffset - double(shift_) - realOffset_;
    if (-0.9 * width_ < distance && distance < 0.9 * width_) {
        scrollBy((offset() - documentOffset + double(shift_)) * delta_);
        return;
    }
    playHeadPos_ = 0;
    pointOffset_ = 0;
    realOffset_ = documentOffset - double(shift_);
    reloadSoundData();
    updateAll();
}

void ZVSoundView::scrollBy(double points)
{
    if (points == 0 || !sound_ || chans_ <= 0)
        return;
    pointOffset_ += points;
    playHeadPos_ = 0;
    reloadSoundData();
    updateAll();
}

void ZVSoundView::setShift(Frame frames)
{
    if (frames == shift_)
        return;
    const double left = offset() + double(shift_);
    shift_ = frames;
    setOffset(left);
}

void ZVSoundView::setPlayHead(Frame frame)
{
    if (frame == playHead_)
        return;
    const double oldX = playHeadPos_;
    const double previous = posToScreen(double(playHead_));
    playHead_ = frame;
    const double x = posToScreen(double(frame));
    if (x > oldX + 0.1) {
        const auto onScreen = [&](double at) { return at > -100 && at < width() + 100; };
        if (onScreen(previous) && onScreen(x) && topLayer_)
            topLayer_->update();
        playHeadPos_ = x;
    } else if (x < oldX) {
        playHeadPos_ = x;
        updateAll();
    }
}

void ZVSoundView::setShowPlay(bool show)
{
    playing_ = show;
    showPlay_ = alwaysShowPlay_ || show;
    if (topLayer_)
        topLayer_->update();
}

void ZVSoundView::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    updateAll();
}

void ZVSoundView::setMagnification(float magnification)
{
    if (magnification == magnification_)
        return;
    magnification_ = magnification;
    reloadSoundData();
    updateAll();
}

void ZVSoundView::setDisplayDrawingPath(bool display)
{
    displayPath_ = display;
    if (topLayer_)
        topLayer_->update();
}

void ZVSoundView::updateAll()
{
    update();
    if (middle_)
        middle_->update();
    if (topLayer_)
        topLayer_->update();
}

QColor ZVSoundView::backgroundColor() const
{
    return ZVKorvaneController::colorForKey(selected_ ? setting::selectedTrackColor
                                                      : setting::backgroundColor);
}

QColor ZVSoundView::waveformColor() const
{
    const QColor color = ZVKorvaneController::colorForKey(setting::waveformColor);
    return selected_ ? color : blended(color, backgroundColor(), 0.333f);
}

WaveformGeometry ZVSoundView::geometry() const
{
    WaveformGeometry geometry;
    geometry.gpu = useGpu_;
    geometry.channels = std::max(1, chans_);
    geometry.rate = sound_ ? sound_->quality().rate : 44100;
    geometry.zoom = zoomLevel();
    geometry.firstFrame = offset();
    geometry.soundOffset = shift_;
    geometry.pointsWidth = width();
    geometry.pointsHeight = height();
    const double ratio = devicePixelRatioF();
    const auto pixels = [&](int points) { return std::clamp(int(points * ratio), 8, 16384); };
    geometry.gridWidth = useGpu_ ? pixels(width()) : width();
    geometry.gridHeight = useGpu_ ? pixels(height()) : height();
    geometry.magnification = magnification_;
    geometry.gridStatus = defaults().intForKey(gridStatusKey);
    if (sound_ && canSelect_)
        geometry.selection = sound_->selection();
    else
        geometry.selection = ZVSoundSelection::caret(-1000000);
    geometry.enabled = enabled_;
    geometry.selected = selected_;
    return geometry;
}

namespace {

DisplayBlock blockFor(const WaveformGeometry& geometry, const QColor& waveform)
{
    using Colors = ZVKorvaneController;
    return prepareDisplayBlock(geometry, waveform, Colors::colorForKey(setting::shadeColor),
                               Colors::colorForKey(setting::selectionColor),
                               Colors::colorForKey(setting::insertionColor));
}

} // namespace

void ZVSoundView::reloadSoundData()
{
    const WaveformGeometry now = geometry();
    const DisplayBlock block = blockFor(now, waveformColor());
    const SoundData data = sound_ ? sound_->data() : SoundData();
    // While this view is being made it has no sound yet, so its own adjustment is the right one then.
    // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall)
    collector_.request(block, [data, now, adjust = collectionAdjustment()](
                                  CollectedWaveform& into, const std::atomic<bool>& abandoned) {
        if (!collectWaveform(data, now, into, abandoned))
            return false;
        if (adjust)
            adjust(into);
        return true;
    });
}

void ZVSoundView::waitForData()
{
    collector_.withReady([](const CollectedWaveform&, std::uint64_t) {});
}

CollectedWaveform ZVSoundView::readyWaveform(std::uint64_t* generation)
{
    const WaveformGeometry now = geometry();
    const DisplayBlock block = blockFor(now, waveformColor());
    const auto requested = collector_.requestedBlock();
    if (!requested || !requested->sameValuesAs(block))
        reloadSoundData();
    CollectedWaveform drawn;
    collector_.withReady([&](const CollectedWaveform& ready, std::uint64_t ready_generation) {
        drawn.channels = ready.channels;
        *generation = ready_generation;
    });
    drawn.block = block;
    return drawn;
}

void ZVSoundView::paintWaveformLayer(QPainter& painter)
{
    std::uint64_t generation = 0;
    const CollectedWaveform data = readyWaveform(&generation);
    WaveformLook look{backgroundColor(), waveformColor(), canSelect_};
    paintWaveform(painter, data, geometry(), look);
}

void ZVSoundView::renderGpu(GLWaveformRenderer& renderer, QSize pixels)
{
    std::uint64_t generation = 0;
    const CollectedWaveform data = readyWaveform(&generation);
    renderer.render(data, generation, {backgroundColor(), waveformColor(), canSelect_}, pixels);
}

void ZVSoundView::paintTopLayer(QPainter& painter)
{
    if (height() <= 4)
        return;
    prepareDrawing();
    drawForeground(painter);
    drawPlayHead(painter);
    drawDecorations(painter);
    if (displayPath_) {
        QFont font = painter.font();
        font.setBold(true);
        font.setPointSize(18);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(20, 35), useGpu_ ? tr("OpenGL") : tr("QPainter"));
    }
}

void ZVSoundView::drawBackgroundFrom(QPainter& painter, double x1, double x2)
{
    const QColor base =
        ZVKorvaneController::isDark()
            ? palette().color(QPalette::Window).darker(130)
            : QColor::fromRgbF(selected_ ? 0.86f : 0.9f, selected_ ? 0.87f : 0.9f, selected_ ? 0.89f : 0.91f);
    const QRectF area(x1, 0, x2 - x1, height());
    if (isActiveWindow() && !defaults().boolForKey(noShadowKey)) {
        painter.fillRect(area, base);
        QLinearGradient gradient(0, 0, 0, 10);
        gradient.setColorAt(0, base.darker(118));
        gradient.setColorAt(1, base);
        painter.fillRect(QRectF(x1, 0, x2 - x1, 10), gradient);
    } else {
        painter.fillRect(area, base);
    }
}

void ZVSoundView::drawForeground(QPainter& painter)
{
    const QColor bar = palette().color(QPalette::Mid);
    double x = posToScreen(0);
    if (x > 0) {
        drawBackgroundFrom(painter, -1, x);
        if (width() >= x)
            painter.fillRect(QRectF(std::floor(x), 0, 1, height()), bar);
    }
    x = posToScreen(double(totalSize_));
    if (x < width()) {
        drawBackgroundFrom(painter, x, width() + 1);
        if (x >= 0)
            painter.fillRect(QRectF(std::floor(x), 0, 1, height()), bar);
    }
    // An empty sound is margin all through, which hides its insertion point; it shows where a paste goes.
    if (sound_ && canSelect_ && totalSize_ == 0 && x >= -2 && x < width()) {
        QColor insertion = ZVKorvaneController::colorForKey(setting::insertionColor);
        insertion.setAlphaF(insertion.alphaF() * 0.8f);
        painter.fillRect(QRectF(std::floor(x), 0, 2, height()), insertion);
    }
}

void ZVSoundView::drawPlayHead(QPainter& painter)
{
    if (playHead_ <= 0 || playHead_ > totalSize_ || !showPlay_)
        return;
    const double x = std::trunc(posToScreen(double(playHead_) - 0.5)) + 0.5;
    if (x > -100 && x < width() + 100)
        painter.fillRect(QRectF(x - 1, 0, 2, height()),
                         ZVKorvaneController::colorForKey(setting::playbackColor));
}

void ZVSoundView::drawDecorations(QPainter& painter)
{
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

ZVSoundSelection ZVSoundView::adjustSelection(const ZVSoundSelection& selection) const
{
    return selection.clampedTo(sound_ ? sound_->length() : 0);
}

Frame ZVSoundView::frameAt(double x) const
{
    return adjustedLocation(Frame(std::trunc(screenToPos(x) + 1.0)));
}

void ZVSoundView::mousePressEvent(QMouseEvent* event)
{
    if (!canSelect_ || !sound_ || event->button() != Qt::LeftButton) {
        ZVScrollableView::mousePressEvent(event);
        return;
    }
    dragSel_ = true;
    dragSelMode_ = 0;
    const QPointF point = event->position();
    const bool zones = defaults().boolForKey(setting::combinedSelection, true)
                       || event->modifiers().testFlag(Qt::ControlModifier);
    if (zones && chans_ >= 2) {
        if (point.y() > 0.8 * height())
            dragSelMode_ = 2;
        else if (point.y() < 0.2 * height())
            dragSelMode_ = 1;
    }
    const Frame clicked = frameAt(point.x());
    startPt_ = clicked;
    const ZVSoundSelection present = sound_->selection();
    const auto near = [&](Frame frame) { return std::abs(point.x() - posToScreen(double(frame))) < 4; };
    if (event->modifiers().testFlag(Qt::ShiftModifier)
        || (defaults().boolForKey(setting::extendSelection, true)
            && (near(present.start()) || near(present.end()))))
        startPt_ = (present.start() + present.end()) / 2 < clicked ? present.start() : present.end();
    const auto mask = dragSelMode_ ? ZVSoundSelection::Mask(dragSelMode_) : ZVSoundSelection::allChannels;
    sound_->setSelection(adjustSelection({startPt_, clicked, mask}));
    emit selectionDragStarted();
}

void ZVSoundView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragSel_ || !sound_) {
        ZVScrollableView::mouseMoveEvent(event);
        return;
    }
    const QPointF point = event->position();
    auto mask = dragSelMode_ ? ZVSoundSelection::Mask(dragSelMode_) : ZVSoundSelection::allChannels;
    if (chans_ >= 2) {
        if (point.y() > 0.8 * height())
            mask = dragSelMode_ == 2 ? 2 : ZVSoundSelection::allChannels;
        else if (point.y() < 0.2 * height() && dragSelMode_ == 2)
            mask = ZVSoundSelection::allChannels;
    }
    sound_->setSelection(adjustSelection({startPt_, frameAt(point.x()), mask}));
}

void ZVSoundView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragSel_) {
        ZVScrollableView::mouseReleaseEvent(event);
        return;
    }
    dragSel_ = false;
    emit selectionDragEnded();
}

void ZVSoundView::keyPressEvent(QKeyEvent* event)
{
    if (event->text() == "0" && event->modifiers() == Qt::NoModifier) {
        setDisplayDrawingPath(!displayPath_);
        return;
    }
    ZVScrollableView::keyPressEvent(event);
}

void ZVSoundView::resizeEvent(QResizeEvent* event)
{
    ZVScrollableView::resizeEvent(event);
    width_ = std::trunc(width() / delta_);
    if (middle_)
        middle_->setGeometry(rect());
    if (topLayer_)
        topLayer_->setGeometry(rect());
    reloadSoundData();
}

void ZVSoundView::changeKeyStatus()
{
    // Always: a view first painted before its window was active lacks the shadow of an active one, even
    // where it was already drawn as enabled.
    enabled_ = isActiveWindow();
    updateAll();
}

void ZVSoundView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        updateAll();
    ZVScrollableView::changeEvent(event);
}

void ZVSoundView::paintEvent(QPaintEvent*)
{
    // The layers draw.
}
