#pragma once

#include <QWidget>

#include <vector>

class QScrollArea;

/// A stack of task views that appears with its first task and disposes of itself after its last: either
/// the one free-standing activity window, or a card in the corner of a window, which stays usable.
class ZVConcreteTaskController : public QWidget {
    Q_OBJECT

public:
    /// The stack on that window, or the shared one for null; made if there is none.
    static ZVConcreteTaskController& forWindow(QWidget* window);

    /// Takes the view, which keeps its height.
    void addTask(QWidget* view);
    /// Disposes of the view.
    void removeTask(QWidget* view);

protected:
    explicit ZVConcreteTaskController(QWidget* parent);

    /// Comes on screen, where and as wide as it was last time.
    virtual void appear() = 0;
    virtual void saveFrame() = 0;
    /// The stack needs this height to show everything, and `smallest` to be of any use.
    virtual void fitStack(int height, int smallest) = 0;

private:
    void layOutStack();

    QScrollArea* myScrollView_;
    std::vector<QWidget*> views_;
};

/// From now on tasks show their progress and their failures. The application calls it once, at its start.
void installTaskDisplay();
