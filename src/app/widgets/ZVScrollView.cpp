#include "app/widgets/ZVScrollView.h"

#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <QKeyEvent>
#include <QWheelEvent>

ZVScrollView::ZVScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
}

void ZVScrollView::wheelEvent(QWheelEvent* event)
{
    const bool zoomMode =
        defaults().boolForKey(setting::canZoomNew) != event->modifiers().testFlag(Qt::ControlModifier);
    const QPoint delta = event->angleDelta();

    if (zoomMode && std::abs(delta.y()) > std::abs(delta.x()))
        emit magnifyWithWheel(*event);
    else
        emit scrollWheel(*event);
    if (!zoomMode)
        QScrollArea::wheelEvent(event);
    event->accept();
}

void ZVScrollView::keyPressEvent(QKeyEvent* event)
{
    // The scroll area's own keys would move the rows up and down and never reach the window.
    event->ignore();
}

bool ZVScrollView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto& gesture = static_cast<const QNativeGestureEvent&>(*event);
        if (gesture.gestureType() == Qt::ZoomNativeGesture) {
            emit magnifyWithPinch(gesture);
            return true;
        }
    }
    return QScrollArea::viewportEvent(event);
}
