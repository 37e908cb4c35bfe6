#include "app/shell/EndingSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array endingSignals{SIGTERM, SIGINT, SIGHUP};

/// Written by the handler, so a plain value that is set before the handlers are installed.
volatile sig_atomic_t pipeInput = -1;

void onEndingSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Full or gone, the pipe already holds a signal that has not been read.
    [[maybe_unused]] const auto written = ::write(pipeInput, &byte, 1);
    errno = saved;
}

} // namespace

EndingSignals::EndingSignals(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipeInput = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndingSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : endingSignals)
        ::sigaction(number, &action, nullptr);
}

EndingSignals::~EndingSignals()
{
    if (pipe_[0] < 0)
        return;
    for (const int number : endingSignals)
        std::signal(number, SIG_DFL);
    pipeInput = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void EndingSignals::readPipe()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit received(last);
}
