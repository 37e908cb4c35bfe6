#include "platform/system/Threads.h"

#include "platform/system/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <future>

using namespace std::chrono_literals;

namespace {

using Work = std::function<void()>;

std::function<void(std::exception_ptr)> uncaughtHandler;

/// Work on its way to the main thread. It travels under a lock of our own, not inside Qt's event, so
/// that the thread sanitizer sees the hand-over.
class MainQueue {
public:
    void post(Work work)
    {
        {
            const std::scoped_lock lock(mutex_);
            waiting_.push_back(std::move(work));
        }
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, &MainQueue::runNext, Qt::QueuedConnection);
    }

    static MainQueue& instance()
    {
        // Never destroyed: threads may still post while the process exits.
        static auto* queue = new MainQueue;
        return *queue;
    }

private:
    static void runNext() { guarded(instance().take()); }

    Work take()
    {
        const std::scoped_lock lock(mutex_);
        Work work = std::move(waiting_.front());
        waiting_.pop_front();
        return work;
    }

    std::mutex mutex_;
    std::deque<Work> waiting_;
};

/// Starts a thread whenever none is idle; a thread that stays idle ends.
class GrowingPool {
public:
    void submit(Work work)
    {
        const std::scoped_lock lock(mutex_);
        if (waiting_.size() >= idleThreads_)
            std::thread([this] { serve(); }).detach();
        waiting_.push_back(std::move(work));
        ++unfinished_;
        arrived_.notify_one();
    }

    bool isIdle() const { return unfinished_ == 0; }

    static GrowingPool& instance()
    {
        static auto* pool = new GrowingPool;
        return *pool;
    }

private:
    void serve()
    {
        while (Work work = take()) {
            guarded(work);
            work = nullptr;
            --unfinished_;
        }
    }

    Work take()
    {
        std::unique_lock lock(mutex_);
        ++idleThreads_;
        const bool found = arrived_.wait_for(lock, 10s, [this] { return !waiting_.empty(); });
        --idleThreads_;
        if (!found)
            return {};
        Work work = std::move(waiting_.front());
        waiting_.pop_front();
        return work;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Work> waiting_;
    std::size_t idleThreads_ = 0;
    std::atomic<int> unfinished_ = 0;
};

void report(const std::exception_ptr& failure)
{
    try {
        if (!uncaughtHandler)
            std::rethrow_exception(failure);
        uncaughtHandler(failure);
    } catch (const std::exception& exception) {
        qCWarning(ZVLogger) << "An exception was raised:" << exception.what();
    } catch (...) {
        // Anything else is a cancellation, which is silent.
    }
}

Work whileAlive(QObject* context, Work work)
{
    return [alive = QPointer(context), work = std::move(work)] {
        if (alive)
            work();
    };
}

} // namespace

bool isMainThread()
{
    const auto* application = QCoreApplication::instance();
    return !application || application->thread() == QThread::currentThread();
}

void async(Work work)
{
    GrowingPool::instance().submit(std::move(work));
}

void finishAsyncWork()
{
    waitUntil([] { return GrowingPool::instance().isIdle(); });
}

void afterAsyncWork(QObject* context, Work work)
{
    if (GrowingPool::instance().isIdle())
        return guarded(work);
    QTimer::singleShot(5, context, [context, work = std::move(work)] { afterAsyncWork(context, work); });
}

void inMainAsync(Work work)
{
    if (isMainThread())
        guarded(work);
    else
        MainQueue::instance().post(std::move(work));
}

void inMainAsync(QObject* context, Work work)
{
    inMainAsync(whileAlive(context, std::move(work)));
}

void inMainAfter(double seconds, QObject* context, Work work)
{
    inMainAsync(context, [=, work = std::move(work)] {
        QTimer::singleShot(qRound(seconds * 1000), Qt::PreciseTimer, context, [work] { guarded(work); });
    });
}

void waitUntil(const std::function<bool()>& condition)
{
    const bool servesEvents = isMainThread();
    while (!condition()) {
        if (servesEvents)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(1ms);
    }
}

void setUncaughtHandler(std::function<void(std::exception_ptr)> handler)
{
    uncaughtHandler = std::move(handler);
}

void guarded(const Work& work) noexcept
{
    try {
        work();
    } catch (...) {
        if (isMainThread())
            report(std::current_exception());
        else
            MainQueue::instance().post([failure = std::current_exception()] { report(failure); });
    }
}

void detail::runInMain(const Work& work)
{
    if (isMainThread())
        return work();

    const auto call = std::make_shared<std::packaged_task<void()>>(std::cref(work));
    auto done = call->get_future();
    MainQueue::instance().post([call] { (*call)(); });
    done.get();
}
