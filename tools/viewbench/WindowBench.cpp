// window_bench tracks FILE | window_bench recorded | window_bench stalls FILE | window_bench crowds RUNS |
// window_bench session MB IN OUT
// Measures the program as a person meets it, with its windows on the display and its player on the sound
// server; for scripts/bench, under scripts/desktop.
//   tracks: plays 32 stereo tracks with volume envelopes for a minute while the document FILE (a copy
//     of it) is saved again and again, and prints the underruns and the saves done.
//   recorded: plays the same 32 tracks for a minute while the recorder records that playback, and prints
//     the underruns and the seconds recorded.
//   stalls: opens a copy of FILE, saves it, reverses it, converts it to 48 kHz and, closed, opens it
//     again, each through the program's own commands and tasks, and prints for the first opening, the
//     second, the save, the effect and the conversion the longest time in milliseconds that the main
//     thread did not answer.
//   crowds: prints the median seconds of a full repaint of a window and of a cut, a paste and an undo,
//     for ten minutes of sound as it is, with 10,000 markers, and made of 10,000 edits, over RUNS
//     batches of 20 of each, the three taking turns.
//   session: with MB megabytes of memory for sound data, opens IN in its window, cuts its middle half,
//     pastes that at the start and saves the document as OUT, each through the program's commands, and
//     prints the seconds of all that and the peak resident memory of the program in megabytes.

#include "../ReportedRun.h"
#include "app/document/Quality.h"
#include "app/document/ZVSoundDocument.h"
#include "app/recording/StreamInputs.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "app/shell/Appearance.h"
#include "app/shell/NSApplicationKorv.h"
#include "app/shell/StartupSettings.h"
#include "app/shell/ZVKorvaneApplication.h"
#include "app/support/ZVManualManager.h"
#include "app/views/ZVSoundView.h"
#include "app/views/ZVTrackView.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/Commands.h"
#include "platform/system/UserDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

constexpr float rate = 44100;

/// Serves events until the condition holds, looking every millisecond.
void serveUntil(const std::function<bool()>& condition)
{
    if (condition())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

void serveFor(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    serveUntil([&] { return double(timer.nsecsElapsed()) / 1e9 >= seconds; });
}

/// The longest time between two ticks of a one-millisecond timer on the main thread, less that
/// millisecond: how long the program could not answer.
class StallMeter {
public:
    StallMeter()
    {
        ticks_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, double(clock_.nsecsElapsed()) / 1e6 - 1);
            clock_.restart();
        });
        clock_.start();
        ticks_.start(1);
    }

    double worstMilliseconds() const { return worst_; }

private:
    QTimer ticks_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

ZVSoundWindowController& windowOf(ZVSoundDocument& document)
{
    auto* window = static_cast<ZVSoundWindowController*>(document.window());
    if (!window)
        throw ZVError("The document has no window");
    return *window;
}

void copyFile(const QString& path, const QString& copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw ZVError("Cannot copy " + path);
}

ZVSoundDocument& openFile(const QString& path)
{
    ZVSoundDocument& document = ZVSoundDocument::openFile(path);
    serveUntil([&] { return document.isReady() && document.window() && document.window()->isVisible(); });
    return document;
}

/// A stereo track of `seconds` of noise that swells and fades, with a volume envelope over it.
TrackPtr noiseTrack(double seconds, unsigned seed)
{
    SoundData data({rate, 2, 2});
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    constexpr Frame block = 44100;
    std::vector<float> planes(std::size_t(block * 2));
    for (Frame done = 0; done < Frame(seconds * rate); done += block) {
        std::ranges::generate(planes, [&] { return noise(random); });
        data.append(AudioBlock(planes.data(), 2, block, block));
    }
    auto track = ZVTrack::trackForSound(std::make_shared<ZVSound>(data));
    QList<ZVVolume> points;
    for (Frame at = 0; at < data.length(); at += Frame(rate) * 3)
        points.push_back({at, at % (Frame(rate) * 6) == 0 ? 0.4f : 1.2f});
    track->setEnvelopeWithoutUndo(ZVVolumeList(EnvelopeType::Volume, points));
    return track;
}

/// A window of 32 tracks of a minute, drawn and ready to play.
ZVSoundDocument& showManyTracks()
{
    Tracks tracks;
    for (unsigned i = 0; i < 32; ++i)
        tracks.push_back(noiseTrack(60, i + 1));
    ZVSoundDocument& playing = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
    serveUntil([&] { return playing.window()->isVisible(); });
    serveFor(1);
    return playing;
}

int playTracks(const QString& path)
{
    copyFile(path, path + ".saved.wav");
    ZVSoundDocument& saved = openFile(path + ".saved.wav");
    ZVSoundDocument& playing = showManyTracks();

    int saves = 0;
    bool saving = false;
    playing.playSound();
    serveUntil([&] {
        if (!saving && playing.isPlaying()) {
            saving = true;
            saved.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) {
                saving = false;
                saves += succeeded;
            });
        }
        return !playing.isPlaying() && !saving;
    });
    std::printf("%d %d %.1f\n", playing.player().underruns(), saves,
                double(playing.player().position()) / rate);
    QFile::remove(saved.filePath());
    return 0;
}

int recordPlayback()
{
    ZVSoundDocument& playing = showManyTracks();
    const auto inputs = streamerInputs();
    const auto input = std::ranges::find_if(
        inputs, [&](const InputDescription& each) { return each.url == playing.streamer()->identifier(); });
    ZVSoundRecorderDocument recorder;
    if (input == inputs.end() || !recorder.selectInput(*input))
        throw ZVError("The playing document is not among the inputs");
    recorder.startRecording();
    playing.playSound();
    serveUntil([&] { return playing.isPlaying(); });
    serveUntil([&] { return !playing.isPlaying(); });
    const Frame recorded = recorder.currentLength();
    recorder.stopRecording();
    serveUntil([&] { return recorder.hasSound(); });
    std::printf("%d %.1f\n", playing.player().underruns(), double(recorded) / rate);
    return 0;
}

int measureStalls(const QString& path)
{
    const auto worstDuring = [](const std::function<void()>& start, const std::function<bool()>& done) {
        const StallMeter meter;
        start();
        serveUntil(done);
        // What the window does once the task has ended counts too.
        serveFor(1);
        return meter.worstMilliseconds();
    };
    ZVSoundDocument* document = nullptr;
    const QString copy = path + ".stalls.wav";
    copyFile(path, copy);
    const double open = worstDuring([&] { document = &openFile(copy); }, [] { return true; });
    bool saved = false;
    const double save = worstDuring(
        [&] { document->saveDocument(ZVDocument::SaveOperation::Save, [&](bool) { saved = true; }); },
        [&] { return saved; });
    const TrackPtr track = document->tracks().at(0);
    const Frame length = track->sound().length();
    track->sound().selectAll();
    const double effect = worstDuring(
        [&] {
            performCommand({"reverse", "Reverse"}, &windowOf(*document));
        },
        [&] { return document->undoManager().canUndo(); });
    const double conversion = worstDuring([&] { changeQuality(*document, 48000, 16, 2); },
                                          [&] {
                                              return document->tracks().at(0)->sound().quality().rate == 48000
                                                     && !document->access().beingAccessed();
                                          });
    if (!document->undoManager().canUndo() || document->tracks().at(0)->sound().length() == length)
        throw ZVError("The effect or the conversion did not happen");
    // The first window of a run also loads the graphics driver; a later one does not.
    document->close();
    serveUntil([&] { return document->isClosed(); });
    const double reopen = worstDuring([&] { document = &openFile(copy); }, [] { return true; });
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", open, reopen, save, effect, conversion);
    document->close();
    QFile::remove(copy);
    return 0;
}

/// Performs an edit of the first track through its command, and waits until it has its length.
void performEdit(ZVSoundDocument& document, const Command& command, Frame expected)
{
    if (!performCommand(command, &windowOf(document)))
        throw ZVError(QString("Could not %1").arg(command.id));
    serveUntil([&] {
        return document.tracks().at(0)->sound().length() == expected && !document.access().beingAccessed();
    });
    // With the window brought up to date.
    QCoreApplication::processEvents();
}

int measureSession(double megabytes, const QString& in, const QString& out)
{
    defaults().registerDefaults({{setting::maxRAMUsage, megabytes}});
    QElapsedTimer timer;
    timer.start();
    ZVSoundDocument& document = openFile(in);
    const TrackPtr track = document.tracks().at(0);
    const Frame length = track->sound().length();
    const ZVSoundSelection half(length / 4, length / 4 + length / 2);
    track->sound().setSelection(half);
    performEdit(document, command::cut, length - half.length());
    track->sound().setSelection(ZVSoundSelection::caret(0));
    performEdit(document, command::paste, length);
    document.setFilePath(out);
    std::optional<bool> saved;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool succeeded) { saved = succeeded; });
    serveUntil([&] { return saved.has_value(); });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!*saved)
        throw ZVError("The save failed");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %.1f\n", seconds, double(usage.ru_maxrss) / 1024);
    document.close();
    serveUntil([&] { return document.isClosed(); });
    return 0;
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

/// Steps of each kind that one showing of a window takes, so that a batch outlasts the window's start.
constexpr int stepsPerBatch = 20;

/// Adds the seconds of `stepsPerBatch` full repaints, their values collected anew, and of as many cuts,
/// pastes and undos of a tenth of the sound in its middle, to those of each kind of step.
void repaintAndEdit(const TrackPtr& track, const Markers& markers, std::vector<std::vector<double>>& times)
{
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{track}));
    ZVSoundWindowController& window = windowOf(document);
    document.markers().addMarkers(markers);
    window.resize(1600, 900);
    if (!QTest::qWaitForWindowExposed(&window))
        throw ZVError("The window was not shown");
    window.fitSoundToView();
    serveFor(1);
    ZVSoundView& view = *window.viewForTrack(track)->soundView();
    const auto seconds = [](const std::function<void()>& step) {
        QElapsedTimer timer;
        timer.start();
        step();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    const auto performed = [&](const Command& command, Frame expected) {
        performEdit(document, command, expected);
    };
    times.resize(4);
    const Frame length = track->sound().length();
    const ZVSoundSelection tenth(length / 2, length / 2 + length / 10);
    for (int step = 0; step < stepsPerBatch; ++step) {
        times[0].push_back(seconds([&] {
            view.reloadSoundData();
            view.waitForData();
            window.repaint();
        }));
        track->sound().setSelection(tenth);
        times[1].push_back(seconds([&] { performed(command::cut, length - tenth.length()); }));
        times[2].push_back(seconds([&] { performed(command::paste, length); }));
        times[3].push_back(seconds([&] { performed(command::undo, length - tenth.length()); }));
        performed(command::undo, length);
    }
    document.close();
    serveUntil([&] { return document.isClosed(); });
}

/// The medians of `batches` batches of steps of each kind, the kinds taking turns, so that all of them
/// meet the same load of the machine.
int measureCrowds(int batches)
{
    const TrackPtr plain = noiseTrack(600, 1);
    const SoundData data = plain->sound().data();
    const Frame length = data.length();

    Markers markers;
    markers.reserve(10'000);
    for (int i = 0; i < 10'000; ++i)
        markers.push_back(defaultMarkerAt(length * i / 10'000 + 1));

    // The same frames, laid out again as 10,000 pieces.
    constexpr Frame pieces = 10'000;
    SoundData edited(data.quality());
    std::vector<Frame> order(pieces);
    std::iota(order.begin(), order.end(), 0);
    std::ranges::shuffle(order, std::mt19937(3));
    for (const Frame piece : order)
        edited.append(data.slice(length * piece / pieces, length * (piece + 1) / pieces));
    // A track is shown in one document only, so each batch has its own.
    const auto trackOf = [&](const SoundData& sound) {
        const TrackPtr track = ZVTrack::trackForSound(std::make_shared<ZVSound>(sound));
        track->setEnvelopeWithoutUndo(plain->envelopes()[EnvelopeType::Volume]);
        return track;
    };

    std::vector<std::vector<double>> plainTimes, markedTimes, editedTimes;
    for (int batch = 0; batch < batches; ++batch) {
        repaintAndEdit(trackOf(data), {}, plainTimes);
        repaintAndEdit(trackOf(data), markers, markedTimes);
        repaintAndEdit(trackOf(edited), {}, editedTimes);
    }
    const auto print = [](const char* name, const std::vector<std::vector<double>>& times) {
        std::printf("%s %.6f %.6f %.6f %.6f\n", name, median(times[0]), median(times[1]), median(times[2]),
                    median(times[3]));
    };
    print("plain", plainTimes);
    print("markers", markedTimes);
    print("edits", editedTimes);
    return 0;
}

int run(const QStringList& arguments)
{
    if (arguments.size() == 3 && arguments[1] == "tracks")
        return playTracks(QFileInfo(arguments[2]).absoluteFilePath());
    if (arguments.size() == 2 && arguments[1] == "recorded")
        return recordPlayback();
    if (arguments.size() == 3 && arguments[1] == "stalls")
        return measureStalls(QFileInfo(arguments[2]).absoluteFilePath());
    if (arguments.size() == 3 && arguments[1] == "crowds")
        return measureCrowds(std::max(1, arguments[2].toInt()));
    if (arguments.size() == 5 && arguments[1] == "session")
        return measureSession(arguments[2].toDouble(), QFileInfo(arguments[3]).absoluteFilePath(),
                              QFileInfo(arguments[4]).absoluteFilePath());
    std::fprintf(stderr,
                 "usage: window_bench tracks FILE | window_bench recorded | window_bench stalls FILE | "
                 "window_bench crowds RUNS | window_bench session MB IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::atexit(CTempFile::DestroyTempFiles);
    NSApplicationKorv application(argc, argv);
    setupDefaults();
    // In a fresh home the first launch would open the manual, or say that nothing can show it, and
    // the measures would wait on that message.
    defaults().setValue(ZVManualManager::lastOpenedKey, 1);
    const Appearance appearance;
    const ZVKorvaneApplication delegate;
    return reportedRun([] { return run(QCoreApplication::arguments()); });
}
