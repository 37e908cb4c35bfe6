// transcode IN OUT
//
// Opens IN as a document would, through the registered formats and the bundle's plug-ins, and saves it
// with its metadata and markers in the format that OUT's extension names. It prints what the save panel
// would say that the format cannot keep, one reason to a line. On failure it prints the reason and ends
// with status 1. Needs no display.

#include "app/formats/BuiltInFormats.h"
#include "framework/core/CTempFile.h"
#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

void transcode(const QString& input, const QString& output)
{
    auto& formats = ZVSoundFormatManager::sharedInstance();
    const auto opened = formats.readFile(input, ZVProcessing::none());

    const ZVSoundFormat* format = formats.formatForExtension(QFileInfo(output).suffix());
    if (!format)
        throw ZVError(localized("Korvane cannot write in this file format"));
    const ReadableTracks tracks = readable(opened.contents.tracks);
    for (const QString& loss : format->lossesFor(tracks, opened.contents.metadata))
        std::printf("%s\n", qUtf8Printable(loss));
    format->writeTracks(tracks, QFileInfo(output).absoluteFilePath(), opened.contents.metadata,
                        ZVProcessing::none());
}

/// What went wrong, or nothing.
std::optional<QString> transcodeOnWorker(const QString& input, const QString& output)
{
    std::optional<QString> failure;
    std::atomic<bool> done = false;
    // Off the main thread, so that whatever a reader or writer hands to it is served meanwhile.
    async([&] {
        try {
            transcode(input, output);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        done = true;
    });
    waitUntil([&] { return done.load(); });
    finishAsyncWork();
    return failure;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A handler, since tools would inherit an ignored signal. A broken pipe is then an error of the write.
    std::signal(SIGPIPE, [](int) {});
    std::atexit(CTempFile::DestroyTempFiles);

    const QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: transcode IN OUT\n", stderr);
        return 2;
    }

    defaults().registerBundleDefaults();
    loadBuiltInFormats();
    loadPluginBundles();

    if (const auto failure = transcodeOnWorker(arguments[1], arguments[2])) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return 1;
    }
    return 0;
}
