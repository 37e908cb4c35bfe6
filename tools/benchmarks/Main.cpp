// benchmarks open FILE | benchmarks save IN OUT | benchmarks effect NAME FILE
// Opens a sound file with the built-in formats, or opens one and saves it in the format of OUT's
// extension, or opens one and applies an effect to all of it, and prints the seconds that the opening,
// the saving (the final sync included) or the effect took.

#include "app/effects/Levels.h"
#include "app/effects/Reverse.h"
#include "app/formats/BuiltInFormats.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVSmartEdits.h"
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
    if (arguments.size() == 4 && arguments[1] == "effect") {
        const auto opened = manager.readFile(arguments[3], ZVProcessing::none());
        ZVTrack& track = *opened.contents.tracks.at(0);
        const ZVSmartEdits::Deactivation hardEdges;
        const QString effect = arguments[2];
        timer.start();
        if (effect == "amplify")
            amplifyTrack(track, {{"level", 0.5}}, ZVProcessing::none());
        else if (effect == "normalize")
            normalizeTrack(track, {{"level", levelStored(-1, 0)}}, ZVProcessing::none());
        else if (effect == "reverse")
            reverseTrack(track, ZVProcessing::none());
        else
            throw ZVError("No effect " + effect);
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: benchmarks open FILE | benchmarks save IN OUT | benchmarks effect NAME FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    defaults().registerBundleDefaults();
    loadBuiltInFormats();
    int result = 1;
    try {
        result = run(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    finishAsyncWork();
    return result;
}
