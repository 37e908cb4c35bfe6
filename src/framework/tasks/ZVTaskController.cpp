#include "framework/tasks/ZVTaskController.h"

#include "framework/core/Strings.h"
#include "platform/system/Clock.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

constexpr std::int64_t reportIntervalMicroseconds = 100'000;
constexpr double briefSeconds = 0.2;
constexpr float smallestVisibleStep = 0.002f;

std::mutex controllersMutex;
std::set<ZVTaskController*> controllers;

} // namespace

/// Workers change the facts and ask the main thread to bring the view into line with whatever they are
/// by then, so no order of arrival can leave a view stale or behind.
class ZVTaskController::State final : public ZVProcessing, public std::enable_shared_from_this<State> {
public:
    struct Facts {
        TaskStatus status;
        QString notificationType = notificationType::soundEffect;
        std::unique_ptr<SleepInhibitor> activity;
        std::int64_t startTime = 0;
        int indeterminateCount = 0;
        bool wantsView = false;

        double elapsedSeconds() const { return double(microsecondsSinceBoot() - startTime) / 1e6; }
    };

    explicit State(QObject* window)
        : parent(window)
    {
    }

    auto read(auto reader) const
    {
        const std::scoped_lock lock(mutex_);
        return reader(facts_);
    }

    void change(auto writer)
    {
        std::unique_lock lock(mutex_);
        const bool wantedView = facts_.wantsView;
        writer(facts_);
        const bool concernsView = wantedView || facts_.wantsView;
        lock.unlock();
        if (concernsView)
            inMainAsync([self = shared_from_this()] { self->updateView(); });
    }

    void cancel() override
    {
        change([this](Facts&) { isCancelled = true; });
    }

    void togglePause() override
    {
        change([this](Facts&) { isPaused = !isPaused; });
    }

    const QPointer<QObject> parent;
    std::atomic<bool> isCancelled = false;
    std::atomic<bool> isPaused = false;
    std::atomic<std::int64_t> lastReportTime = 0;

private:
    void updateView()
    {
        auto [wanted, status] = read([](const Facts& facts) {
            TaskStatus status = facts.status;
            status.indeterminate = facts.indeterminateCount > 0;
            return std::pair(facts.wantsView, status);
        });
        if (!wanted || !TaskDisplay::current)
            return view_.reset();

        if (!view_)
            view_ = TaskDisplay::current->addTask(shared_from_this(), parent);
        status.cancelled = isCancelled;
        status.paused = isPaused;
        view_->show(status);
    }

    mutable std::mutex mutex_;
    Facts facts_;
    /// Main thread only.
    std::unique_ptr<TaskView> view_;
};

ZVTaskController::ZVTaskController(QObject* parent)
    : state_(std::make_shared<State>(parent))
{
    const std::scoped_lock lock(controllersMutex);
    controllers.insert(this);
}

ZVTaskController::~ZVTaskController()
{
    abandonTask();
    const std::scoped_lock lock(controllersMutex);
    controllers.erase(this);
}

void ZVTaskController::cancelAll()
{
    std::vector<std::shared_ptr<State>> states;
    std::unique_lock lock(controllersMutex);
    states.reserve(controllers.size());
    for (const ZVTaskController* controller : controllers)
        states.push_back(controller->state_);
    lock.unlock();

    for (const auto& state : states) {
        if (state->read([](const State::Facts& facts) { return facts.status.canCancel; }))
            state->cancel();
    }
}

void ZVTaskController::startTaskWithName(const QString& name)
{
    state_->change([&](State::Facts& facts) {
        state_->isCancelled = false;
        state_->isPaused = false;
        facts.status.subTaskName = name;
        facts.startTime = microsecondsSinceBoot();
        if (!facts.activity)
            facts.activity = std::make_unique<SleepInhibitor>("User task");
    });
}

void ZVTaskController::stopTask()
{
    const auto [wasWatched, title, name] = state_->read([](const State::Facts& facts) {
        return std::tuple(facts.wantsView && facts.elapsedSeconds() > briefSeconds, facts.notificationType,
                          facts.status.subTaskName);
    });
    abandonTask();

    if (wasWatched && !cancelled()) {
        inMainAsync([title = localized(title), body = localized("The task '%@' has completed.", name)] {
            if (TaskDisplay::current)
                TaskDisplay::current->doNotify(title, body);
        });
    }
}

void ZVTaskController::abandonTask()
{
    state_->change([this](State::Facts& facts) {
        facts.activity.reset();
        facts.wantsView = false;
        facts.startTime = 0;
        facts.status.progress = 0;
        facts.status.timeLeft.clear();
        facts.status.taskName.clear();
        state_->lastReportTime = 0;
    });
}

bool ZVTaskController::isRunning() const
{
    return state_->read([](const State::Facts& facts) { return facts.activity != nullptr; });
}

void ZVTaskController::setNotificationType(const QString& type)
{
    state_->change([&](State::Facts& facts) { facts.notificationType = type; });
}

void ZVTaskController::presentError(const ZVError& error) const
{
    inMainAsync([error, window = state_->parent] {
        if (TaskDisplay::current)
            TaskDisplay::current->presentError(error, window);
        else
            qCWarning(ZVLogger) << "A task failed:" << error.message();
    });
}

bool ZVTaskController::progressTask(float fraction)
{
    if (paused())
        waitUntil([this] { return !paused() || cancelled(); });

    const std::int64_t now = microsecondsSinceBoot();
    if (now - state_->lastReportTime < reportIntervalMicroseconds)
        return cancelled();
    state_->lastReportTime = now;

    state_->change([&](State::Facts& facts) {
        if (facts.startTime == 0)
            facts.startTime = now;
        const double elapsed = facts.elapsedSeconds();
        facts.wantsView = facts.wantsView || deservesView(fraction, elapsed);

        if (facts.wantsView && fraction > facts.status.progress + smallestVisibleStep) {
            const float done = std::min(fraction, 1.0f);
            facts.status.progress = done;
            facts.status.timeLeft = timeLeftText((1 - done) * elapsed / done + 1);
        }
    });
    return cancelled();
}

bool ZVTaskController::cancelled() const
{
    return state_->isCancelled;
}

void ZVTaskController::cancel()
{
    state_->cancel();
}

bool ZVTaskController::paused() const
{
    return state_->isPaused;
}

void ZVTaskController::togglePause()
{
    state_->togglePause();
}

bool ZVTaskController::canCancel() const
{
    return state_->read([](const State::Facts& facts) { return facts.status.canCancel; });
}

void ZVTaskController::setCanCancel(bool allowed)
{
    state_->change([=](State::Facts& facts) { facts.status.canCancel = allowed; });
}

void ZVTaskController::setCanPause(bool allowed)
{
    state_->change([=](State::Facts& facts) { facts.status.canPause = allowed; });
}

QString ZVTaskController::taskName() const
{
    return state_->read([](const State::Facts& facts) { return facts.status.taskName; });
}

void ZVTaskController::setTaskName(const QString& name)
{
    state_->change([&](State::Facts& facts) { facts.status.taskName = name; });
}

void ZVTaskController::startIndeterminate()
{
    state_->change([](State::Facts& facts) {
        facts.wantsView = true;
        ++facts.indeterminateCount;
    });
}

void ZVTaskController::stopIndeterminate()
{
    state_->change([](State::Facts& facts) { --facts.indeterminateCount; });
}

void ZVTaskController::setLayout(TaskStatus::Layout layout)
{
    state_->change([=](State::Facts& facts) { facts.status.layout = layout; });
}

void ZVTaskController::setFile(const QString& path)
{
    state_->change([&](State::Facts& facts) { facts.status.file = path; });
}

ZVSimpleTaskController::ZVSimpleTaskController(QObject* parent)
    : ZVTaskController(parent)
{
    setLayout(TaskStatus::Layout::Simple);
}

ZVFileTaskController::ZVFileTaskController(const QString& path, QObject* parent)
    : ZVTaskController(parent)
{
    setNotificationType(notificationType::fileOperation);
    setFile(path);
}

bool deservesView(float fraction, double elapsedSeconds)
{
    if (fraction >= 0.95f)
        return false;
    // Early on, the pace so far says too little about the whole.
    const bool canProject = fraction > 0.1f || elapsedSeconds > 1;
    return canProject ? elapsedSeconds > fraction : elapsedSeconds > 0.7;
}

QString timeLeftText(double seconds)
{
    if (seconds >= 120.01)
        return localized("%d minutes", int(seconds / 60));
    if (seconds > 60)
        return localized("one minute");
    return seconds >= 2.01 ? localized("%d seconds", int(seconds)) : localized("one second");
}
