#include "app/shell/Appearance.h"
#include "app/shell/NSApplicationKorv.h"
#include "app/shell/StartupSettings.h"
#include "app/shell/ZVKorvaneApplication.h"
#include "app/support/CrashHandler.h"
#include "app/support/SupportServices.h"
#include "framework/core/CTempFile.h"
#include "platform/system/ByteNames.h"

#include <QFileInfo>

#include <csignal>
#include <utility>

namespace {

/// While the event loop runs; a call of exit() meanwhile is an ending without a quit, as when the display
/// server goes away.
ZVKorvaneApplication* running = nullptr;
bool keepTempFiles = false;

} // namespace

int main(int argc, char** argv)
{
    // A handler, since tools would inherit an ignored signal. A broken pipe is then an error of the write.
    std::signal(SIGPIPE, [](int) {});
    std::atexit([] {
        if (!keepTempFiles)
            CTempFile::DestroyTempFiles();
    });

    NSApplicationKorv application(argc, argv);
    const SupportServices& bundle = SupportServices::current();
    installCrashHandler(crashLogFolder(), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                        bundle.shortVersion + " (" + bundle.bundleVersion + ")");
    importOldPrefs();
    setupDefaults();
    const Appearance appearance;

    ZVKorvaneApplication delegate;
    QObject::connect(&application, &NSApplicationKorv::quitRequested, &delegate,
                     &ZVKorvaneApplication::terminate);
    QObject::connect(&delegate, &ZVKorvaneApplication::terminated, [] { QCoreApplication::exit(); });
    // After the objects that it uses were made, so that it runs before they are destroyed. What is unsaved
    // is kept as on a signal, and the temporary files with it when some could not be kept whole.
    std::atexit([] {
        if (running)
            keepTempFiles = std::exchange(running, nullptr)->keepUnsavedWork();
    });
    running = &delegate;
    // By their bytes, which Qt's own list has lost for names that are not UTF-8.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(pathForBytes(argv[index]));
    delegate.launch(arguments);
    const int status = QApplication::exec();
    running = nullptr;
    return status;
}
