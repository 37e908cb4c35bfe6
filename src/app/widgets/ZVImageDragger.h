#pragma once

#include <QPixmap>
#include <QPointer>

class QLabel;

/// A translucent picture that follows the pointer from window to window during a drag. It is hidden
/// until `setHide(false)`. Points and rectangles are in screen coordinates.
class ZVImageDragger {
public:
    ZVImageDragger(const QPixmap& image, const QRect& bounds, QPoint location);
    ~ZVImageDragger();
    Q_DISABLE_COPY_MOVE(ZVImageDragger)

    void dragTo(QPoint location);
    /// The program's window under the pointer, if any.
    QWidget* currentWindow() const { return currentWindow_; }

    void setHide(bool hidden);
    /// Takes the picture away for good: at once, or so that it is seen to vanish.
    void terminate(bool animate);

private:
    void place();

    QPixmap image_;
    QRect bounds_;
    QPoint location_;
    bool hidden_ = true;
    QPointer<QWidget> currentWindow_;
    /// A child of the last window that the pointer was over, which may close at any time.
    QPointer<QLabel> view_;
};
