#pragma once

#include <QWidget>

/// One short message in white on a translucent, rounded ground, over a view whose size it follows.
/// It is hidden until `setVisible`, and lets the mouse through.
class ZVNotificationView final : public QWidget {
public:
    ZVNotificationView(QWidget* owner, int inset);
    ZVNotificationView(QWidget* owner, const QString& message, int inset);

    void setMessage(const QString& message);
    void setFontSize(int points);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void followOwner();

    int inset_;
    QString message_;
};
