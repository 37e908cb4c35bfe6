#pragma once

#include <QScrollArea>

class QNativeGestureEvent;

/// The tracks' vertical scroll area. It tells zooming from scrolling, and signals both to whoever keeps
/// the horizontal zoom and position. The wheel zooms with Ctrl, or without where `setting::canZoomNew` is
/// set. The events last only as long as the signals. Keys pass through it untouched: the page keys and
/// the arrows that the waveform leaves belong to the window, which scrolls across the sound.
class ZVScrollView final : public QScrollArea {
    Q_OBJECT

public:
    explicit ZVScrollView(QWidget* parent = nullptr);

signals:
    void scrollWheel(const QWheelEvent& event);
    void magnifyWithWheel(const QWheelEvent& event);
    void magnifyWithPinch(const QNativeGestureEvent& event);

private:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};
