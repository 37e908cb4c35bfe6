#pragma once

#include "framework/tasks/TaskDisplay.h"

#include <QWidget>

class QLabel;
class ZVHoverButton;

/// One task in an activity window: its names, its bar, the time left, and buttons to pause and cancel it.
/// Its lowest line of pixels separates it from the next.
class TaskRow final : public QWidget {
    Q_OBJECT

public:
    TaskRow(std::shared_ptr<ZVProcessing> task, TaskStatus::Layout layout);

    void setStatus(const TaskStatus& status);

private:
    class Bar;

    void arrange();
    void showIconOf(const QString& file);
    void paintEvent(QPaintEvent* event) override;

    const bool isSimple_;
    QString file_;
    QLabel* imageView_;
    QLabel* initialName_;
    QLabel* taskNameField_;
    QLabel* timeLeft_;
    Bar* progress_;
    ZVHoverButton* pauseButton_;
    ZVHoverButton* stopButton_;
};
