#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// The only ways in which work moves between threads.

bool isMainThread();

/// Runs the work on a pool that grows as needed, since tasks block while they wait for their turn.
/// What it throws goes to the handler of `setUncaughtHandler`.
void async(std::function<void()> work);

/// Waits until all work given to `async` has ended, serving `inMain` meanwhile. Main thread.
void finishAsyncWork();

/// Runs the work on the main thread once all work given to `async` has ended, unless `context` is
/// destroyed first. It does not wait in the caller, so a modal loop below the caller, which a worker may
/// be waiting on, can end meanwhile. Main thread.
void afterAsyncWork(QObject* context, std::function<void()> work);

/// Queues the work for the main thread, or runs it at once when already there.
/// With a `context` it is dropped if that object is destroyed first.
void inMainAsync(std::function<void()> work);
void inMainAsync(QObject* context, std::function<void()> work);

/// Runs the work on the main thread after a delay, unless `context` is destroyed first. Any thread.
void inMainAfter(double seconds, QObject* context, std::function<void()> work);

/// Waits for a condition that another thread brings about. On the main thread it keeps serving events,
/// except the person's input, so that workers which need that thread can finish.
void waitUntil(const std::function<bool()>& condition);

/// Receives, on the main thread, what escapes from queued or background work. Without one it is logged.
void setUncaughtHandler(std::function<void(std::exception_ptr)> handler);

/// Runs the work and hands what it throws to that handler: for slots and event handlers, since
/// no exception may cross Qt's event loop.
void guarded(const std::function<void()>& work) noexcept;

namespace detail {
void runInMain(const std::function<void()>& work);
}

/// Runs the work on the main thread and waits for it. Its result or exception reaches the caller.
template <typename Work>
auto inMain(Work&& work)
{
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    if constexpr (std::is_void_v<Result>) {
        detail::runInMain(std::ref(work));
    } else {
        std::optional<Result> result;
        detail::runInMain([&] { result.emplace(work()); });
        return std::move(*result);
    }
}
