#pragma once

#include "app/views/WaveformCollector.h"
#include "app/views/ZVScrollableView.h"
#include "framework/model/ZVSound.h"

#include <QPointer>

class GLWaveformRenderer;
class QPainter;

/// The waveform of one sound across a track row, in one lane per channel (the first two drawn), with
/// the selection, the insertion line and the play head; the mouse selects a range, and in a sound of
/// two or more channels one channel. Drawn with OpenGL where it works, else with QPainter.
///
/// Main thread. The values are collected on a worker of the view's own (`WaveformCollector`).
class ZVSoundView : public ZVScrollableView {
    Q_OBJECT

public:
    /// The setting of the grid behind the waveform: 0, 1 or 2, which the G key steps through.
    static constexpr auto gridStatusKey = "ZVGridStatus";

    explicit ZVSoundView(QWidget* parent = nullptr);
    ~ZVSoundView() override;

    SoundPtr sound() const { return sound_; }
    virtual void setSound(SoundPtr sound);
    int chans() const { return chans_; }

    // Frames are the sound's; the document's are these plus the shift.
    double zoomLevel() const override { return 1 / delta_; }
    /// The sound's frame at x = 0.
    double offset() const override { return realOffset_ - pointOffset_ / delta_; }
    void setZoomLevel(double zoom) override;
    /// The offset is the document's frame at x = 0.
    void setZoomLevelAndOffset(double zoom, double documentOffset) override;
    void setOffset(double documentOffset) override;
    void scrollBy(double points) override;
    double posToScreen(double frame) const override { return (frame - realOffset_) * delta_ + pointOffset_; }
    double screenToPos(double x) const override { return (x - pointOffset_) / delta_ + realOffset_; }
    Frame shift() const { return shift_; }
    /// Keeps the document frame at the left edge where it is.
    void setShift(Frame frames);

    /// The sound's frame; -1 for none. Moving it never collects the waveform again.
    Frame playHead() const { return playHead_; }
    virtual void setPlayHead(Frame frame);
    void setShowPlay(bool show);
    bool showsPlay() const { return showPlay_; }

    void setSelected(bool selected);
    float magnification() const { return magnification_; }
    void setMagnification(float magnification);
    /// Draws all layers again, from the values at hand. (`update()` alone leaves the OpenGL layer as it is.)
    void redisplay() { updateAll(); }

    bool usesGpu() const { return useGpu_; }
    /// Shows the name of the drawing path in the view.
    void setDisplayDrawingPath(bool display);
    /// For measurements: how many times the values were collected.
    std::uint64_t collections() const { return collector_.collections(); }
    /// Waits for the values asked for, and keeps them for drawing.
    void waitForData();

    /// Where the geometry stands now, as the worker will see it.
    WaveformGeometry geometry() const;
    /// Collects the values again.
    void reloadSoundData();

    // For the drawing layers.
    void paintWaveformLayer(QPainter& painter);
    void renderGpu(GLWaveformRenderer& renderer, QSize pixels);
    void paintTopLayer(QPainter& painter);
    /// After any failure of the graphics path: QPainter from now on, in this view and all later ones.
    void fallBackToPainter();

signals:
    void selectionDragStarted();
    void selectionDragEnded();

protected:
    /// Where a click at that frame lands; subclasses snap.
    virtual Frame adjustedLocation(Frame frame) const { return frame; }
    /// A snapshot, made on the main thread, of what the worker applies to the values (such as envelopes).
    virtual std::function<void(CollectedWaveform&)> collectionAdjustment() const { return {}; }
    virtual void prepareDrawing() {}
    virtual void drawForeground(QPainter& painter);
    virtual void drawPlayHead(QPainter& painter);
    virtual void drawDecorations(QPainter& painter);

    ZVSoundSelection adjustSelection(const ZVSoundSelection& selection) const;
    QColor backgroundColor() const;
    QColor waveformColor() const;
    bool enabled() const { return enabled_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeKeyStatus() override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLayers();
    void updateAll();
    void drawBackgroundFrom(QPainter& painter, double x1, double x2);
    CollectedWaveform readyWaveform(std::uint64_t* generation);
    Frame frameAt(double x) const;

    SoundPtr sound_;
    QMetaObject::Connection soundChanged_;
    QMetaObject::Connection selectionChanged_;
    Frame totalSize_ = 0;
    Frame shift_ = 0;
    int chans_ = 1;

    double delta_ = 1;
    double pointOffset_ = -1.5;
    double realOffset_ = 0;
    double width_ = 0;

    Frame playHead_ = -1;
    double playHeadPos_ = 0;
    bool showPlay_ = false;
    bool alwaysShowPlay_ = false;
    /// What playback last asked for, apart from the setting.
    bool playing_ = false;
    bool selected_ = true;
    bool enabled_ = true;
    bool canSelect_ = true;
    bool displayPath_ = false;
    float magnification_ = 1;

    bool dragSel_ = false;
    int dragSelMode_ = 0;
    Frame startPt_ = 0;

    bool useGpu_ = false;
    QPointer<QWidget> middle_;
    QPointer<QWidget> topLayer_;
    WaveformCollector collector_;
};
