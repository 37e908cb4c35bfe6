#include "framework/tasks/RunTask.h"
#include "platform/system/Threads.h"
#include "support/Testing.h"

using testing::ElementsAre;

namespace {

class Task : public testing::Test, TaskDisplay {
protected:
    Task() { current = this; }
    ~Task() override { current = nullptr; }

    TaskOutcome run(const TaskWork& work)
    {
        std::optional<TaskOutcome> outcome;
        runTask("Echo", controller, work, [&](TaskOutcome ended) { outcome = ended; });
        finishAsyncWork();
        return outcome.value();
    }

    const std::shared_ptr<ZVTaskController> controller = std::make_shared<ZVFileTaskController>();
    std::optional<TaskStatus> shown;
    QStringList errors;
    QStringList notices;

private:
    struct View final : TaskView {
        explicit View(Task& owner)
            : test(owner)
        {
        }
        ~View() override { test.shown.reset(); }
        void show(const TaskStatus& status) override { test.shown = status; }
        Task& test;
    };

    std::unique_ptr<TaskView> addTask(std::shared_ptr<ZVProcessing>, QObject*) override
    {
        return std::make_unique<View>(*this);
    }
    void presentError(const ZVError& error, QObject*) override { errors << error.message(); }
    void doNotify(const QString& title, const QString& body) override { notices << title + ": " + body; }
};

/// Reports until the task has been slow enough to be on screen.
void crawl(ZVProcessing& task, const std::optional<TaskStatus>& shown)
{
    waitUntil([&] {
        task.progress(0.25);
        return inMain([&] { return shown.has_value(); });
    });
}

} // namespace

TEST(TaskRules, OnlyTasksThatWillLastGetAView)
{
    const struct {
        float fraction;
        double seconds;
        bool view;
    } cases[] = {
        {0.05f, 0.6, false}, {0.05f, 0.8, true}, {0, 1.5, true},     {0.5f, 0.3, false},
        {0.5f, 0.6, true},   {0.94f, 9, true},   {0.96f, 90, false},
    };
    for (const auto& [fraction, seconds, view] : cases)
        EXPECT_EQ(deservesView(fraction, seconds), view) << fraction << " after " << seconds;
}

TEST(TaskRules, TimeLeftIsToldInWholeUnits)
{
    const std::pair<double, const char*> cases[] = {
        {130, "2 minutes"}, {120, "one minute"}, {60, "60 seconds"}, {45.7, "45 seconds"}, {2, "one second"}};
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        EXPECT_EQ(timeLeftText(seconds), text);
    }
}

TEST_F(Task, ASlowOneIsShownMovesOnlyForwardAndAnnouncesItsEnd)
{
    const auto outcome = run([&](ZVProcessing& task) {
        crawl(task, shown);
        QTest::qSleep(110);
        task.progress(0.1);
        inMain([&] {
            EXPECT_EQ(shown->subTaskName, "Echo");
            EXPECT_EQ(shown->progress, 0.25f);
            EXPECT_FALSE(shown->timeLeft.isEmpty());
        });
    });

    EXPECT_EQ(outcome, TaskOutcome::Completed);
    EXPECT_FALSE(shown);
    EXPECT_THAT(notices, ElementsAre("File Operation: The task 'Echo' has completed."));
}

TEST_F(Task, AFailureIsShownAndACancelIsSilentAndNeitherIsAnnounced)
{
    EXPECT_EQ(TaskOutcome::Failed, run([&](ZVProcessing& task) {
                  crawl(task, shown);
                  throw ZVError("Disk full.");
              }));
    EXPECT_EQ(TaskOutcome::Cancelled, run([&](ZVProcessing& task) {
                  crawl(task, shown);
                  task.cancel();
                  task.progress(0.3);
              }));

    EXPECT_THAT(errors, ElementsAre("Disk full."));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(shown);
}

TEST_F(Task, ACancelLastsUntilTheNextStart)
{
    {
        const RunningTask running(*controller, "Generate markers");
        const IndeterminatePhase phase(*controller);
        controller->cancel();
    }
    EXPECT_TRUE(controller->cancelled());
    EXPECT_EQ(run([](ZVProcessing& task) { task.progress(0.5); }), TaskOutcome::Completed);
}

TEST_F(Task, IndeterminatePhasesNestAndShowTheViewAtOnce)
{
    const RunningTask running(*controller, "Burn");
    controller->startIndeterminate();
    controller->startIndeterminate();
    controller->stopIndeterminate();
    EXPECT_TRUE(shown.value().indeterminate);
    controller->stopIndeterminate();
    EXPECT_FALSE(shown.value().indeterminate);
}
