#include "updater/ZVInstaller.h"

#include "framework/core/SettingKeys.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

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
    plist_t entry = plist_dict_get_item(root, setting::installNewApplicationLocation);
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

namespace {

/// Runs a tool with its arguments, no shell between, and answers whether it succeeded.
bool runTool(const char* program, std::initializer_list<const char*> arguments)
{
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

int moveBundle(const std::string& source, const std::string& destination)
{
    const std::size_t slash = destination.rfind('/');
    if (source.empty() || slash == std::string::npos || destination.size() < 5
        || destination.compare(destination.size() - 4, 4, ".app") != 0) {
        logLine("Refusing to move " + source + " to " + destination);
        return 1;
    }
    const std::string folder = destination.substr(0, slash);
    const std::string name = destination.substr(slash + 1);
    const std::string tag = std::to_string(::getpid());
    const std::string staged = folder + "/." + name + ".moving-" + tag;
    const std::string aside = folder + "/." + name + ".old-" + tag;

    if (!runTool("/bin/cp", {"-a", "--", source.c_str(), staged.c_str()})) {
        runTool("/bin/rm", {"-rf", "--", staged.c_str()});
        logLine("ERROR -- Could not copy '" + source + "' to '" + destination + "'");
        return 1;
    }
    const bool replacing = exists(destination);
    if (replacing && ::rename(destination.c_str(), aside.c_str()) != 0) {
        runTool("/bin/rm", {"-rf", "--", staged.c_str()});
        return 1;
    }
    if (::rename(staged.c_str(), destination.c_str()) != 0) {
        if (replacing)
            ::rename(aside.c_str(), destination.c_str());
        runTool("/bin/rm", {"-rf", "--", staged.c_str()});
        return 1;
    }
    if (replacing)
        runTool("/bin/rm", {"-rf", "--", aside.c_str()});
    return 0;
}
