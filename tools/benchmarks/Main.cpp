// benchmarks open FILE | benchmarks save IN OUT
// Opens a sound file with the built-in formats and the plug-ins, or opens one and saves it in the format of
// OUT's extension, and prints the seconds that the opening or the saving took, the final sync included.

#include "app/formats/BuiltInFormats.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

int run(const QStringList& arguments)
{
    const auto& manager = ZVSoundFormatManager::sharedInstance();
    QElapsedTimer timer;
    if (arguments.size() == 3 && arguments[1] == "open") {
        timer.start();
        const auto opened = manager.readFile(arguments[2], ZVProcessing::none());
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
        return 0;
    }
    if (arguments.size() == 4 && arguments[1] == "save") {
        const auto opened = manager.readFile(arguments[2], ZVProcessing::none());
        const auto* format = manager.formatForExtension(QFileInfo(arguments[3]).suffix());
        if (!format)
            throw ZVError("No format for " + arguments[3]);
        timer.start();
        format->writeTracks(readable(opened.contents.tracks), arguments[3], opened.contents.metadata,
                            ZVProcessing::none());
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
        return 0;
    }
    std::fprintf(stderr, "usage: benchmarks open FILE | benchmarks save IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    defaults().registerBundleDefaults();
    loadBuiltInFormats();
    loadPluginBundles();
    int result = 1;
    try {
        result = run(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    finishAsyncWork();
    return result;
}
