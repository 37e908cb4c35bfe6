#include "updater/ZVInstaller.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr auto locationKey = "ZVInstallNewApplicationLocation";
constexpr auto executableName = "KorvaneVell";

} // namespace

void logLine(const std::string& text)
{
    static const bool opened = [] {
        ::openlog("com.brindlecor.korvane.logging", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    ::syslog(LOG_INFO, "%s", text.c_str());
}

ZVInstaller::ZVInstaller(int processId, std::string settingsFile)
    : processId_(processId)
    , settingsFile_(std::move(settingsFile))
{
}

int ZVInstaller::run(int seconds)
{
    // Known to the kernel by a descriptor, the process cannot be confused with a later one of its number.
    const int process = int(::syscall(SYS_pidfd_open, processId_, 0));
    if (process >= 0) {
        pollfd ended{process, POLLIN, 0};
        const int ready = ::poll(&ended, 1, seconds * 1000);
        ::close(process);
        if (ready == 0) {
            logLine("Timeout");
            return 1;
        }
    } else if (errno != ESRCH) {
        logLine(std::string("Cannot watch the program: ") + std::strerror(errno));
        return 1;
    }
    logLine("Process " + std::to_string(processId_) + " just died");

    const std::string location = newApplicationLocation();
    logLine("Try to launch " + location);
    if (location.empty())
        return 0;
    return launch(location) ? 0 : 1;
}

std::string ZVInstaller::newApplicationLocation() const
{
    std::ifstream file(settingsFile_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    const std::unique_ptr<void, decltype(&plist_free)> owner(root, plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return {};
    plist_t entry = plist_dict_get_item(root, locationKey);
    if (!entry || plist_get_node_type(entry) != PLIST_STRING)
        return {};
    char* text = nullptr;
    plist_get_string_val(entry, &text);
    std::string location = text ? text : "";
    std::free(text);
    return location;
}

bool ZVInstaller::launch(const std::string& folder) const
{
    const std::string program = folder + '/' + executableName;
    // The child tells through this pipe why it could not start the program; a start closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::close(report[0]);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), arguments);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    const bool failed = child < 0 || ::read(report[0], &error, sizeof error) == sizeof error;
    ::close(report[0]);
    if (failed) {
        logLine("Failed to launch " + folder + ": " + std::strerror(child < 0 ? errno : error));
        return false;
    }
    return true;
}
