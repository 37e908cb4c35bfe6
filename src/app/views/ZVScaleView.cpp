#include "app/views/ZVScaleView.h"

#include "framework/core/SettingKeys.h"
#include "framework/ui/ZVKorvaneController.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr QSize glyphSize(12, 20);

/// The outline of a glyph in its 12 × 20 image, y up as it was drawn, with the pin's shaft h long.
QPainterPath glyphPath(int kind, double shaft)
{
    QPainterPath path;
    QPointF at(5.5, 18.5);
    path.moveTo(at);
    const auto line = [&](double dx, double dy) {
        at += QPointF(dx, dy);
        path.lineTo(at);
    };
    const auto curve = [&](double dx, double dy, QPointF control) {
        const QPointF c = at + control;
        at += QPointF(dx, dy);
        path.cubicTo(c, c, at);
    };
    if (kind == 0) { // a whole pin
        line(-4, -4);
        line(0, -shaft);
        curve(3, -3, {0, -3});
        line(2, 0);
        curve(3, 3, {3, 0});
        line(0, shaft);
        line(-4, 4);
    } else if (kind == 1) { // its left half
        line(-4, -4);
        line(0, -6);
        curve(3, -3, {0, -3});
        line(1, 0);
        line(0, 13);
    } else { // its right half
        line(0, -13);
        line(1, 0);
        curve(3, 3, {3, 0});
        line(0, 6);
        line(-4, 4);
    }
    path.closeSubpath();
    return path;
}

QImage glyphImage(int kind, double shaft, const QColor& color, qreal ratio)
{
    QImage image(glyphSize * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, glyphSize.height());
    painter.scale(1, -1);
    QLinearGradient gradient(0, 20, 0, 0);
    const QColor light =
        QColor::fromRgbF(float(color.redF()) * 0.7f + 0.3f, float(color.greenF()) * 0.7f + 0.3f,
                         float(color.blueF()) * 0.7f + 0.3f, 1);
    gradient.setColorAt(0.2, light);
    gradient.setColorAt(1.0,
                        QColor::fromRgbF(float(color.redF()), float(color.greenF()), float(color.blueF())));
    painter.fillPath(glyphPath(kind, shaft), gradient);
    return image;
}

} // namespace

ZVScaleView::ZVScaleView(QWidget* parent)
    : ZVShadedScrollableView(parent)
{
    setFixedHeight(24);
    setAccessibleName(tr("Time ruler"));
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { emit playHeadEdited(currentScrub_); });
    connect(&ZVSoundUnitManager::sharedInstance(), &ZVSoundUnitManager::changed, this, [this] { update(); });
    defaults().observe({setting::fontSize, setting::playbackColor, setting::insertionColor,
                        setting::selectionColor, QString(setting::playbackColor) + setting::darkSuffix,
                        QString(setting::insertionColor) + setting::darkSuffix,
                        QString(setting::selectionColor) + setting::darkSuffix, setting::drawSelectionStatus},
                       this, [this] {
                           buildImages();
                           update();
                       });
    buildImages();
}

void ZVScaleView::buildImages()
{
    const qreal ratio = devicePixelRatioF();
    const QColor selection = ZVKorvaneController::colorForKey(setting::selectionColor);
    images_[int(Glyph::Insertion)] =
        glyphImage(0, 6, ZVKorvaneController::colorForKey(setting::insertionColor), ratio);
    images_[int(Glyph::Play)] =
        glyphImage(0, 10, ZVKorvaneController::colorForKey(setting::playbackColor), ratio);
    images_[int(Glyph::Start)] = glyphImage(1, 6, selection, ratio);
    images_[int(Glyph::End)] = glyphImage(2, 6, selection, ratio);
}

void ZVScaleView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ScreenChangeInternal)
        buildImages();
    ZVShadedScrollableView::changeEvent(event);
}

void ZVScaleView::setPlayHead(Frame frame)
{
    const Frame shown = currentScrub_ != -1 ? currentScrub_ : frame;
    if (shown == playHead_)
        return;
    playHead_ = shown;
    update();
}

void ZVScaleView::setSelection(Frame start, Frame end)
{
    selStart_ = start;
    selEnd_ = end;
    update();
}

void ZVScaleView::setSelectionOffset(Frame frames)
{
    selectionOffset_ = frames;
    update();
}

void ZVScaleView::setCurrentTrack(const TrackPtr& track)
{
    disconnect(trackOffset_);
    currentTrack_ = track;
    if (track) {
        // The selection's glyphs stand where the track's frames lie in the document.
        trackOffset_ = connect(track.get(), &ZVTrack::offsetChanged, this, [this] {
            if (const TrackPtr current = currentTrack_.lock())
                setSelectionOffset(current->offset());
        });
        setSelectionOffset(track->offset());
    }
    update();
}

Frame ZVScaleView::extraOffset() const
{
    const TrackPtr track = currentTrack_.lock();
    return track ? track->extraOffset() : 0;
}

double ZVScaleView::posToScreen(double frame) const
{
    return ZVShadedScrollableView::posToScreen(frame + double(extraOffset()));
}

void ZVScaleView::drawGlyph(QPainter& painter, Glyph glyph, double x) const
{
    painter.drawImage(QPointF(std::trunc(x - 5), 0), images_[int(glyph)]);
}

RulerLayout layOutRuler(double offset, double zoom, double widthPoints, double rate, double beats,
                        const std::function<double(const QString&)>& textWidth)
{
    constexpr double textGap = 8;
    const auto& units = ZVSoundUnitManager::sharedInstance();
    const auto text = [&](double tick) {
        return units.stringForLength(Frame(std::trunc(tick + 0.999)), rate, beats);
    };
    RulerLayout layout;
    const double end = std::trunc(std::trunc(widthPoints * zoom) + offset);
    // The widest time is about that of the last one shown.
    const double needed = textWidth(text(std::max(end, 0.0))) + textGap;
    for (double span = 200;; span *= 1.5) {
        layout.spacing = units.scaleSpacings(span * zoom, rate, beats);
        if (layout.spacing.frames < 0.00001 || layout.spacing.frames / zoom >= needed || span > 1e6)
            break;
    }
    const double step = layout.spacing.frames;
    if (step < 0.00001)
        return layout;
    layout.firstTick = step * std::trunc(std::trunc(offset) / step);
    for (double tick = layout.firstTick; tick < end; tick += step) {
        if (tick >= -0.5)
            layout.labels.push_back({(tick - offset) / zoom + 0.5 + 3, text(tick)});
    }
    if (!layout.labels.empty() && layout.labels.front().x < 3) {
        RulerLabel& first = layout.labels.front();
        const double room = layout.labels.size() > 1 ? layout.labels[1].x : widthPoints;
        if (3 + textWidth(first.text) + textGap <= room)
            first.x = 3;
        else
            layout.labels.erase(layout.labels.begin());
    }
    return layout;
}

void ZVScaleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShade(painter);

    const TrackPtr track = currentTrack_.lock();
    const double beats = track ? track->beats() : 0;

    QFont font = this->font();
    const int fontSize = std::clamp(defaults().intForKey(setting::fontSize, 11), 9, 14);
    font.setPointSizeF(fontSize);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    const QColor label = palette().color(QPalette::WindowText);
    const QColor faint = palette().color(QPalette::PlaceholderText);

    const QFontMetricsF metrics(font);
    const RulerLayout layout =
        layOutRuler(offset(), zoomLevel(), width(), rate(), beats,
                    [&](const QString& text) { return metrics.horizontalAdvance(text); });
    const TickSpacing spacing = layout.spacing;
    const double step = spacing.frames;
    if (step >= 0.00001) {
        const double first = layout.firstTick;
        const double end = std::trunc(std::trunc(width() * zoomLevel()) + offset());
        painter.setPen(label);
        const double baseline = height() - 4 + (fontSize - 10) / 2.0;
        for (const RulerLabel& each : layout.labels)
            painter.drawText(QPointF(each.x, baseline), each.text);

        painter.setRenderHint(QPainter::Antialiasing, false);
        const float major = float(step);
        const int minorSteps = std::max(1, spacing.subSampling);
        double x = (first - offset()) / zoomLevel() + 0.5;
        for (double tick = first; tick < end; tick += major) {
            for (int minor = 1; minor < minorSteps; ++minor) {
                const double at = x + minor * major / (minorSteps * zoomLevel());
                painter.fillRect(QRectF(std::floor(at), 1, 1, 5), faint);
            }
            painter.fillRect(QRectF(std::floor(x), 1, 1, 7), label);
            x += major / zoomLevel();
        }
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    if (playHead_ > 0)
        drawGlyph(painter, Glyph::Play, posToScreen(double(playHead_ - extraOffset()) - 0.5));
    if (displaySelection_ && defaults().boolForKey(setting::drawSelectionStatus, true)) {
        const double start = double(selStart_ + selectionOffset_);
        const double end = double(selEnd_ + selectionOffset_);
        if (selStart_ == selEnd_) {
            drawGlyph(painter, Glyph::Insertion, posToScreen(start - 0.5));
        } else {
            drawGlyph(painter, Glyph::Start, posToScreen(start - 0.5));
            drawGlyph(painter, Glyph::End, posToScreen(end - 0.5));
        }
    }
}

Frame ZVScaleView::frameAt(double x) const
{
    return std::max<Frame>(0, Frame(std::trunc(screenToPos(x))));
}

void ZVScaleView::mousePressEvent(QMouseEvent* event)
{
    moveItem_ = 0;
    const QPointF point = event->position();
    if (defaults().boolForKey(setting::drawSelectionStatus, true) && point.y() < 14) {
        if (std::abs(point.x() - posToScreen(double(selStart_ + selectionOffset_))) < 4)
            moveItem_ = 1;
        else if (std::abs(point.x() - posToScreen(double(selEnd_ + selectionOffset_))) < 4)
            moveItem_ = 2;
        if (moveItem_ && selStart_ == selEnd_)
            moveItem_ = 3;
    }
    if (moveItem_)
        return;
    const Frame frame = frameAt(point.x());
    currentScrub_ = frame;
    timer_.start();
    emit playHeadEdited(frame);
}

void ZVScaleView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    Frame frame = frameAt(event->position().x());
    if (!moveItem_) {
        currentScrub_ = frame;
        playHead_ = -2;
        setPlayHead(frame);
        emit playHeadEdited(frame);
        return;
    }
    const TrackPtr track = currentTrack_.lock();
    const Frame length = track ? track->sound().length() : 0;
    frame = std::clamp(frame, selectionOffset_, selectionOffset_ + length) - selectionOffset_;
    switch (moveItem_) {
    case 1:
        frame = std::min(frame, selEnd_);
        setSelection(frame, selEnd_);
        emit selectionStartEdited(frame);
        break;
    case 2:
        frame = std::max(frame, selStart_);
        setSelection(selStart_, frame);
        emit selectionEndEdited(frame);
        break;
    default:
        setSelection(frame, frame);
        emit selectionStartEdited(frame);
        emit selectionEndEdited(frame);
        break;
    }
}

void ZVScaleView::mouseReleaseEvent(QMouseEvent*)
{
    currentScrub_ = -1;
    if (!moveItem_)
        timer_.stop();
    moveItem_ = 0;
}
