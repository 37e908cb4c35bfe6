#include "framework/tasks/RunTask.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/TaskRow.h"
#include "framework/ui/ZVConcreteTaskController.h"
#include "platform/system/Threads.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"

#include <QApplication>
#include <QLabel>

#include <list>

namespace {

class Activity : public testing::Test {
protected:
    Activity() { installTaskDisplay(); }
    ~Activity() override
    {
        tasks.clear();
        TaskDisplay::current = nullptr;
    }

    ZVTaskController& showTask(QWidget* window = nullptr)
    {
        auto& task = tasks.emplace_back(window);
        task.startTaskWithName("Task");
        task.startIndeterminate();
        return task;
    }

    static QList<TaskRow*> rows()
    {
        QList<TaskRow*> found;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* row = qobject_cast<TaskRow*>(widget); row && row->isVisible())
                found << row;
        }
        return found;
    }

    static ZVHoverButton* button(const QString& title)
    {
        for (auto* candidate : rows().at(0)->findChildren<ZVHoverButton*>()) {
            if (candidate->toolTip() == title)
                return candidate;
        }
        throw std::runtime_error("no button " + title.toStdString());
    }

    std::list<ZVTaskController> tasks;
};

} // namespace

TEST_F(Activity, TheButtonsPauseResumeAndCancelWhilePaused)
{
    std::atomic<int> steps = 0;
    std::optional<TaskOutcome> outcome;
    const auto work = [&](ZVProcessing& task) {
        const IndeterminatePhase phase(task);
        for (;; ++steps)
            task.progress(0);
    };
    runTask("Endless", work, [&](TaskOutcome ended) { outcome = ended; });
    ASSERT_TRUE(eventually([] { return rows().size() == 1; }));

    QTest::mouseClick(button("Pause"), Qt::LeftButton);
    const int paused = steps;
    QTest::qWait(30);
    EXPECT_LE(steps, paused + 1);
    QTest::mouseClick(button("Resume"), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return steps > paused + 1; }));

    QTest::mouseClick(button("Pause"), Qt::LeftButton);
    QTest::mouseClick(button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(button("Cancel")->isEnabled());
    finishAsyncWork();
    EXPECT_EQ(outcome, TaskOutcome::Cancelled);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(Activity, TheWindowFitsItsTasksThenScrollsAndComesBackWhereItWas)
{
    showTask();
    const int rowHeight = rows().at(0)->height();
    QWidget* window = rows().at(0)->window();
    window->setGeometry(120, 90, 500, window->height());

    while (tasks.size() < 20)
        showTask();
    EXPECT_EQ(window->height(), 539);
    tasks.resize(3);
    EXPECT_EQ(window->height(), 3 * rowHeight - 1);
    tasks.clear();
    EXPECT_FALSE(window->isVisible());

    showTask();
    EXPECT_EQ(rows().at(0)->window()->geometry(), QRect(120, 90, 500, rowHeight - 1));
}

TEST_F(Activity, TasksOverAWindowLeaveItUsableAndSurviveIt)
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 500);
    window->show();
    auto& task = showTask(window.get());
    showTask(window.get());

    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().at(0)->window(), window.get());
    EXPECT_FALSE(rows().at(0)->geometry().intersects(rows().at(1)->geometry()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->childAt(100, 100), nullptr);

    window.reset();
    task.setTaskName("Still going");
    QTest::mouseClick(button("Cancel"), Qt::LeftButton);
    EXPECT_TRUE(task.cancelled());
}

TEST_F(Activity, AFailureIsShownOverTheTasksWindow)
{
    AlertAnswerer person;
    QWidget window;
    window.show();
    runTask("Save", &window, [](ZVProcessing&) { throw ZVError("Disk full."); });

    ASSERT_TRUE(eventually([&] { return !person.alerts().empty(); }));
    EXPECT_EQ(person.alerts()[0].message, "Disk full.");
    EXPECT_EQ(person.alerts()[0].window, &window);
}

TEST(TaskRowLayout, ACrowdedRowKeepsTheTimeLeftWhole)
{
    for (const auto layout : {TaskStatus::Layout::Simple, TaskStatus::Layout::Standard}) {
        SCOPED_TRACE(layout == TaskStatus::Layout::Simple ? "simple" : "standard");
        TaskRow row(nullptr, layout);
        TaskStatus status;
        status.subTaskName = QString("A task with a name much too long for its row ").repeated(3);
        status.taskName = status.subTaskName;
        status.indeterminate = true;
        row.setStatus(status);
        row.resize(220, row.height());
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        const auto labels = row.findChildren<QLabel*>();
        const auto timeLeft = std::ranges::find(labels, QString("--"), &QLabel::text);
        ASSERT_NE(timeLeft, labels.end());
        EXPECT_TRUE(eventually([&] { return (*timeLeft)->width() >= (*timeLeft)->sizeHint().width(); }))
            << (*timeLeft)->width() << " of " << (*timeLeft)->sizeHint().width();
    }
}
