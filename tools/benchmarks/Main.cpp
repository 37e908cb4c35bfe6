// benchmarks open FILE | benchmarks save IN OUT | benchmarks edit FILE | benchmarks effect NAME IN OUT |
// benchmarks rate HZ IN OUT | benchmarks session MB IN OUT
// Opens a sound file with the built-in formats and the plug-ins, or opens one and saves it in the format
// of OUT's extension, and prints the seconds that the opening or the saving took, the final sync
// included; or opens one and prints the seconds that cutting its middle half, pasting it back and undoing
// took; or opens one and prints the seconds that an effect over all of it and saving it took, the final
// sync included; or opens one and prints
// the seconds that converting every track to the rate, as the sound's quality sheet does, and saving it
// took; or, with MB megabytes of memory for sound data, opens one, cuts its middle half, pastes that at the
// start and saves it, and prints the seconds of all that and the peak resident memory in megabytes.

#include "../ReportedRun.h"
#include "app/effects/Levels.h"
#include "app/effects/Reverse.h"
#include "app/formats/BuiltInFormats.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/model/ZVUndoManager.h"
#include "framework/tasks/ZVAccessController.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

namespace {

/// What a document gives its tracks: one access and one undo history.
class Owner final : public TrackOwner {
public:
    ZVUndoManager& undoManager() override { return undo_; }
    ExclusiveAccess& accessController() override { return access_; }

private:
    ZVAccessController access_;
    ZVUndoManager undo_{&access_};
};

/// Cuts the middle half of the first track, pastes it back where it was, and undoes the paste.
void edit(const QString& path)
{
    auto opened = ZVSoundFormatManager::sharedInstance().readFile(path, ZVProcessing::none());
    Owner owner;
    const TrackPtr track = opened.contents.tracks.at(0);
    track->setOwner(&owner);
    const Frame length = track->sound().length();
    const ZVSoundSelection half(length / 4, length / 4 + length / 2);
    const auto timed = [](const auto& step) {
        QElapsedTimer timer;
        timer.start();
        step();
        std::printf("%.6f ", double(timer.nsecsElapsed()) / 1e9);
    };
    // The program has read its string table long before a person edits; here the cut, which names its
    // undo step, would be the first to ask for it.
    localized("Delete");
    ClipboardContent content;
    timed([&] {
        content = track->copy(half, ZVProcessing::none());
        track->clear(half, ZVProcessing::none());
    });
    timed(
        [&] { track->paste(ZVSoundSelection::caret(half.start()), content, ZVProcessing::none(), nullptr); });
    const Frame pasted = track->sound().length();
    timed([&] { owner.undoManager().undo(); });
    std::printf("\n");
    // A step that did nothing would be timed as fast as one could wish.
    if (pasted != length || track->sound().length() != length - half.length())
        throw ZVError(QString("The edits gave %1 and %2 frames").arg(pasted).arg(track->sound().length()));
    track->setOwner(nullptr);
}

void session(double megabytes, const QString& in, const QString& out)
{
    defaults().registerDefaults({{setting::maxRAMUsage, megabytes}});
    const auto& manager = ZVSoundFormatManager::sharedInstance();
    const auto* format = manager.formatForExtension(QFileInfo(out).suffix());
    if (!format)
        throw ZVError("No format for " + out);
    QElapsedTimer timer;
    timer.start();
    auto opened = manager.readFile(in, ZVProcessing::none());
    Owner owner;
    const TrackPtr track = opened.contents.tracks.at(0);
    track->setOwner(&owner);
    const Frame length = track->sound().length();
    const ZVSoundSelection half(length / 4, length / 4 + length / 2);
    const ClipboardContent content = track->copy(half, ZVProcessing::none());
    track->clear(half, ZVProcessing::none());
    track->paste(ZVSoundSelection::caret(0), content, ZVProcessing::none(), nullptr);
    format->writeTracks(readable(opened.contents.tracks), out, opened.contents.metadata,
                        ZVProcessing::none());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (track->sound().length() != length)
        throw ZVError(QString("The edits gave %1 frames of %2").arg(track->sound().length()).arg(length));
    track->setOwner(nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %.1f\n", seconds, double(usage.ru_maxrss) / 1024);
}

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
    if (arguments.size() == 5 && arguments[1] == "effect") {
        const auto opened = manager.readFile(arguments[3], ZVProcessing::none());
        const auto* format = manager.formatForExtension(QFileInfo(arguments[4]).suffix());
        if (!format)
            throw ZVError("No format for " + arguments[4]);
        ZVTrack& track = *opened.contents.tracks.at(0);
        const ZVSmartEdits::Deactivation hardEdges;
        const QString& effect = arguments[2];
        timer.start();
        if (effect == "amplify")
            amplifyTrack(track, track.sound().selection(), {{"level", 0.5}}, ZVProcessing::none());
        else if (effect == "normalize")
            normalizeTrack(track, track.sound().selection(), {{"level", levelStored(-1, 0)}},
                           ZVProcessing::none());
        else if (effect == "reverse")
            reverseTrack(track, track.sound().selection(), ZVProcessing::none());
        else
            throw ZVError("No effect " + effect);
        format->writeTracks(readable(opened.contents.tracks), arguments[4], opened.contents.metadata,
                            ZVProcessing::none());
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
        return 0;
    }
    if (arguments.size() == 5 && arguments[1] == "rate") {
        const auto opened = manager.readFile(arguments[3], ZVProcessing::none());
        const auto* format = manager.formatForExtension(QFileInfo(arguments[4]).suffix());
        if (!format)
            throw ZVError("No format for " + arguments[4]);
        const float rate = arguments[2].toFloat();
        timer.start();
        Tracks converted;
        for (const TrackPtr& track : opened.contents.tracks)
            converted.push_back(
                track->convertToQuality({rate, 4, track->sound().quality().channels}, ZVProcessing::none()));
        format->writeTracks(readable(converted), arguments[4], opened.contents.metadata,
                            ZVProcessing::none());
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
        if (converted.at(0)->sound().quality().rate != rate)
            throw ZVError("The rate did not change");
        return 0;
    }
    if (arguments.size() == 5 && arguments[1] == "session") {
        session(arguments[2].toDouble(), arguments[3], arguments[4]);
        return 0;
    }
    if (arguments.size() == 3 && arguments[1] == "edit") {
        edit(arguments[2]);
        return 0;
    }
    std::fprintf(stderr, "usage: benchmarks open FILE | benchmarks save IN OUT | benchmarks edit FILE | "
                         "benchmarks effect NAME IN OUT | benchmarks rate HZ IN OUT | "
                         "benchmarks session MB IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    defaults().registerBundleDefaults();
    loadBuiltInFormats();
    loadPluginBundles();
    return reportedRun([] { return run(QCoreApplication::arguments()); });
}
