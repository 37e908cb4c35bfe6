#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>

class QLabel;

/// A label that floats over a view's window for as long as this object lives, and then fades away.
class ZVValueDisplayer {
public:
    explicit ZVValueDisplayer(QWidget* view);
    ~ZVValueDisplayer();
    Q_DISABLE_COPY_MOVE(ZVValueDisplayer)

    void setValue(const QString& text);
    /// Whether the label begins at its location, ends there, or is centred on it, as it is at first.
    void setAlignment(Qt::Alignment alignment);
    /// In the view's coordinates. The label is kept inside the window.
    void setLocation(QPoint anchor);

private:
    void place();

    QPointer<QWidget> view_;
    QPointer<QLabel> label_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    QPoint anchor_;
};

/// Fades a child widget out, and deletes it.
void fadeAway(QWidget* widget, int milliseconds);
