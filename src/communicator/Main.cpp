#include "communicator/Communicator.h"

#include <pulse/pulseaudio.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

/// Listens on the user's socket, unless another copy already answers there (0, which is fine) or the
/// socket cannot be made (-1).
int listenOn(const std::string& path, bool& alreadyRunning)
{
    alreadyRunning = false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);

    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0 && ::connect(probe, generic, sizeof address) == 0) {
        ::close(probe);
        alreadyRunning = true;
        return -1;
    }
    if (probe >= 0)
        ::close(probe);
    // Nobody answers: what lies there is left from a copy that ended.
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto oldMask = ::umask(0077);
    const bool bound = listener >= 0 && ::bind(listener, generic, sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(listener, 8) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    return listener;
}

} // namespace

// KorvaneCommunicator    serves the virtual device of the user's sound server until it is told to end
int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    const auto path = communicatorSocketPath();
    bool alreadyRunning = false;
    const int listener = listenOn(path, alreadyRunning);
    if (alreadyRunning)
        return 0;
    if (listener < 0) {
        std::fprintf(stderr, "KorvaneCommunicator: cannot listen on %s: %s\n",
                     path.empty() ? "(no runtime folder)" : path.c_str(), std::strerror(errno));
        return 1;
    }

    pa_mainloop* loop = pa_mainloop_new();
    pa_signal_init(pa_mainloop_get_api(loop));
    int result = 0;
    {
        Communicator communicator(loop, listener);
        const auto quit = [](pa_mainloop_api*, pa_signal_event*, int, void* communicator) {
            static_cast<Communicator*>(communicator)->shutDown();
        };
        pa_signal_new(SIGTERM, quit, &communicator);
        pa_signal_new(SIGINT, quit, &communicator);
        pa_mainloop_run(loop, &result);
    }
    ::unlink(path.c_str());
    pa_signal_done();
    pa_mainloop_free(loop);
    return result;
}
