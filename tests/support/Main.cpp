#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <csignal>

#include <dlfcn.h>
#include <link.h>

namespace {

/// Keeps the tests away from the person's own settings, files, display and sound server.
void isolate(const QString& home)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qputenv("PULSE_SERVER", "unix:/nonexistent");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
}

} // namespace

void keepLibrariesLoaded()
{
    // The graphics driver, for one, is otherwise unloaded before the leak check runs.
    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void*) {
            if (library->dlpi_name && *library->dlpi_name)
                dlopen(library->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

int main(int argc, char** argv)
{
    // Static, and made first, so that it outlives whatever writes there at exit.
    static const QTemporaryDir home;
    if (!qEnvironmentVariableIsSet("KORVANE_PRIVATE_DESKTOP"))
        isolate(home.path());
    std::signal(SIGPIPE, SIG_IGN);

    testing::InitGoogleMock(&argc, argv);
    const QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    defaults().registerBundleDefaults();
    // The programs that tests start are not a person's first, which would open the manual.
    defaults().setValue("ZVLastOpened", 1);
    defaults().synchronize();

    const int result = RUN_ALL_TESTS();
    finishAsyncWork();
    keepLibrariesLoaded();
    return result;
}
