#include "platform/system/ChildProcess.h"

#include "platform/system/Bundle.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

constexpr int blockBytes = 64 * 1024;
constexpr qsizetype keptErrorBytes = 256 * 1024;
constexpr int waitingMilliseconds = 25;
constexpr auto timeToTidyUp = 500ms;

[[noreturn]] void fail(int code = errno)
{
    throw std::system_error(code, std::generic_category());
}

Descriptor openFile(const QString& path, int flags)
{
    Descriptor file(open(QFile::encodeName(path).constData(), flags | O_CLOEXEC));
    if (!file)
        fail();
    return file;
}

/// Answers the tool's end, and keeps ours, which never blocks.
Descriptor makePipe(Descriptor& ours, bool weWrite)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail();
    ours = Descriptor(ends[weWrite ? 1 : 0]);
    fcntl(ours.get(), F_SETFL, O_NONBLOCK);
    return Descriptor(ends[weWrite ? 0 : 1]);
}

QStringList neutralEnvironment()
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    return environment.toStringList();
}

class StringVector {
public:
    explicit StringVector(const QStringList& texts)
    {
        for (const QString& text : texts)
            strings_.push_back(QFile::encodeName(text).toStdString());
        for (std::string& string : strings_)
            pointers_.push_back(string.data());
        pointers_.push_back(nullptr);
    }

    char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

} // namespace

QString findTool(const QString& name)
{
    const QString bundled = QStandardPaths::findExecutable(name, {bundlePath() + "/support"});
    return bundled.isEmpty() ? QStandardPaths::findExecutable(name) : bundled;
}

ChildProcess::ChildProcess(Options options)
    : options_(std::move(options))
{
    const Descriptor input =
        options_.pipeInput ? makePipe(input_, true) : openFile(options_.inputFile, O_RDONLY);
    const Descriptor output =
        options_.pipeOutput ? makePipe(output_, false) : openFile("/dev/null", O_WRONLY);
    const Descriptor error = makePipe(error_, false);
    start(input.get(), output.get(), error.get());
}

void ChildProcess::start(int input, int output, int error)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const auto tidy = qScopeGuard([&] {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    });

    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // An ignored signal would be inherited, and the tool would run on after losing its reader.
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const StringVector arguments(QStringList{options_.program} + options_.arguments);
    const StringVector environment(options_.environment.value_or(neutralEnvironment()));
    if (const int code =
            posix_spawn(&id_, *arguments.get(), &actions, &attributes, arguments.get(), environment.get()))
        fail(code);
}

ChildProcess::~ChildProcess()
{
    sendSignal(SIGTERM);
    input_ = {};
    output_ = {};
    error_ = {};

    const auto deadline = std::chrono::steady_clock::now() + timeToTidyUp;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            terminate();
        std::this_thread::sleep_for(1ms);
    }
}

bool ChildProcess::write(const void* bytes, qint64 count)
{
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0 && input_) {
        if (!waitUntilReady(input_.get(), POLLOUT, waitingMilliseconds))
            continue;
        if (const ssize_t written = ::write(input_.get(), next, std::size_t(count)); written >= 0) {
            next += written;
            count -= written;
        } else if (errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return count == 0;
}

void ChildProcess::closeInput()
{
    input_ = {};
}

qint64 ChildProcess::read(void* bytes, qint64 capacity)
{
    while (output_) {
        if (!waitUntilReady(output_.get(), POLLIN, waitingMilliseconds))
            continue;
        if (const ssize_t count = ::read(output_.get(), bytes, std::size_t(capacity)); count >= 0)
            return count;
        if (errno != EAGAIN && errno != EINTR)
            fail();
    }
    return 0;
}

QByteArray ChildProcess::readAll()
{
    QByteArray all;
    char block[blockBytes];
    while (const qint64 count = read(block, blockBytes))
        all.append(block, count);
    return all;
}

int ChildProcess::wait()
{
    closeInput();
    for (char block[blockBytes]; read(block, blockBytes) > 0;) {}
    for (int milliseconds = 1; isRunning(); milliseconds = std::min(2 * milliseconds, waitingMilliseconds))
        waitUntilReady(-1, 0, milliseconds);
    return *status_;
}

bool ChildProcess::isRunning()
{
    const std::scoped_lock lock(mutex_);
    if (status_)
        return false;

    int status = 0;
    const pid_t ended = waitpid(id_, &status, WNOHANG);
    if (ended < 0)
        status_ = -1;
    else if (ended > 0)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return !status_;
}

void ChildProcess::terminate()
{
    sendSignal(SIGKILL);
}

QString ChildProcess::errorText()
{
    const std::scoped_lock lock(mutex_);
    gatherErrors();
    return QString::fromUtf8(errors_);
}

QString ChildProcess::takeErrorText()
{
    const std::scoped_lock lock(mutex_);
    gatherErrors();
    return QString::fromUtf8(std::exchange(untakenErrors_, {}));
}

bool ChildProcess::waitUntilReady(int descriptor, short event, int milliseconds)
{
    if (options_.whileWaiting)
        options_.whileWaiting();

    std::unique_lock lock(mutex_);
    pollfd watched[] = {{descriptor, event, 0}, {errorsEnded_ ? -1 : error_.get(), POLLIN, 0}};
    lock.unlock();
    poll(watched, std::size(watched), milliseconds);

    lock.lock();
    if (watched[1].revents)
        gatherErrors();
    return watched[0].revents != 0;
}

/// One read empties the pipe. The caller holds the lock.
void ChildProcess::gatherErrors()
{
    char block[blockBytes];
    const ssize_t count = ::read(error_.get(), block, blockBytes);
    errorsEnded_ = count == 0;
    if (count <= 0)
        return;

    for (QByteArray* text : {&errors_, &untakenErrors_}) {
        text->append(block, count);
        if (text->size() > keptErrorBytes)
            text->remove(keptErrorBytes / 4, keptErrorBytes / 2);
    }
}

void ChildProcess::sendSignal(int number)
{
    // Once the tool has been reaped, its number may be another process's.
    const std::scoped_lock lock(mutex_);
    if (!status_)
        kill(id_, number);
}
