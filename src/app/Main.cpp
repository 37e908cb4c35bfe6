#include "app/shell/Appearance.h"
#include "app/shell/NSApplicationKorv.h"
#include "app/shell/StartupSettings.h"
#include "app/shell/ZVKorvaneApplication.h"
#include "app/support/CrashHandler.h"
#include "app/support/SupportServices.h"
#include "framework/core/CTempFile.h"

#include <QFileInfo>

#include <csignal>

int main(int argc, char** argv)
{
    // A handler, since tools would inherit an ignored signal. A broken pipe is then an error of the write.
    std::signal(SIGPIPE, [](int) {});
    std::atexit(CTempFile::DestroyTempFiles);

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
    delegate.launch(QCoreApplication::arguments().mid(1));
    return QApplication::exec();
}
