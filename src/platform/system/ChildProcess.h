#pragma once

#include "platform/system/Descriptor.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

/// The absolute path of a tool, from the bundle's support folder or else the search path; empty if
/// it is not installed.
QString findTool(const QString& name);

/// A running tool, which does not outlive this object. No event loop is needed: the calls block, and
/// gather the tool's standard error meanwhile, so that it never stalls on that.
///
/// One thread may write while another reads, which a tool with both ends piped needs. The tool runs
/// in a neutral locale. The process must ignore SIGPIPE.
class ChildProcess {
public:
    struct Options {
        /// An absolute path.
        QString program;
        QStringList arguments;
        /// Standard input comes from `write` if piped, else from the file.
        bool pipeInput = false;
        QString inputFile = "/dev/null";
        /// Standard output goes to `read` if piped, else nowhere.
        bool pipeOutput = false;
        /// "NAME=value" entries in place of the program's own environment.
        std::optional<QStringList> environment;
        /// Called by every blocking call, and many times a second while it blocks. It cancels by
        /// throwing: `[&] { task.throwIfCancelled(); }`.
        std::function<void()> whileWaiting;
    };

    /// Throws `std::system_error` if the tool cannot be started.
    explicit ChildProcess(Options options);
    ~ChildProcess();
    Q_DISABLE_COPY_MOVE(ChildProcess)

    /// Writes all the bytes; false if the tool has stopped taking input.
    [[nodiscard]] bool write(const void* bytes, qint64 count);
    void closeInput();

    /// Waits for output and answers how many bytes came, which is 0 only at its end.
    qint64 read(void* bytes, qint64 capacity);
    QByteArray readAll();

    /// Closes the input, drops unread output and waits for the end. The answer is the exit status, or
    /// 128 plus the number of the signal that ended the tool.
    [[nodiscard]] int wait();

    /// Any thread.
    bool isRunning();
    /// Ends the tool at once, which wakes whoever reads or writes. Any thread.
    void terminate();

    /// All that the tool has written to standard error up to now; of a flood, the beginning and the end.
    QString errorText();
    /// The part of it that has come since the last call, for following progress.
    QString takeErrorText();

private:
    void start(int input, int output, int error);
    bool waitUntilReady(int descriptor, short event, int milliseconds);
    void gatherErrors();
    void sendSignal(int number);

    Options options_;
    Descriptor input_;
    Descriptor output_;
    Descriptor error_;

    std::mutex mutex_;
    pid_t id_ = 0;
    std::optional<int> status_;
    bool errorsEnded_ = false;
    QByteArray errors_;
    QByteArray untakenErrors_;
};
