#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/formats/BuiltInFormats.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/ChildProcess.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Recorder, WaitsForSoundThenKeepsTheWholeTakeToSaveOrOpen)
{
    ZVSoundDocument::setWindowMaker([](ZVSoundDocument&) { return std::make_unique<QMainWindow>(); });
    const ScopedSetting input(ZVSoundRecorderDocument::inputDeviceSummaryKey,
                              awaitDevice("out.monitor").deviceType());
    const ScopedSetting quality(ZVSoundRecorderDocument::qualityKey,
                                ZVSoundQuality{44100, 2, 2}.dictionary());
    const ScopedSetting stereo(ZVSoundRecorderDocument::configurationKey, 3);
    ZVSoundRecorderDocument recorder;
    int questions = 0;
    recorder.setDiscardQuestion([&] { return ++questions > 1; });
    recorder.setStartLevel(5);
    EXPECT_EQ(recorder.message(), "Wait for sound");

    // It stops by itself after half a second of silence.
    recorder.setStopLevel(1, 0.5);
    {
        const Playing playing("out", {sine(3 * 44100, 440), sine(3 * 44100, 440)});
        ASSERT_TRUE(eventually([&] { return recorder.isRecording(); }));
        EXPECT_TRUE(recorder.message().isEmpty());
        ASSERT_TRUE(eventually([&] { return recorder.recorder().unadjustedLength() > 44100; }));
        recorder.processKeyDown("m");
        ASSERT_TRUE(eventually([&] { return !recorder.isRecording(); }));
    }
    ASSERT_TRUE(recorder.hasUnsavedSound());
    const Frame length = recorder.recorder().sound()->length();
    EXPECT_GT(length, 44100);

    // The take is not given up without asking, and stays when the answer is no.
    EXPECT_FALSE(recorder.setQuality({48000, 2, 2}));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(recorder.quality().rate, 44100);

    loadBuiltInFormats();
    QTemporaryDir folder;
    const QString path = folder.filePath("take.wav");
    recorder.saveTo(path, *ZVSoundFormatManager::sharedInstance().formatForExtension("wav"),
                    ZVProcessing::none());
    EXPECT_FALSE(recorder.hasUnsavedSound());
    ChildProcess soxi({.program = findTool("soxi"), .arguments = {"-s", path}, .pipeOutput = true});
    EXPECT_EQ(QString::fromUtf8(soxi.readAll()).trimmed().toLongLong(), length);

    recorder.openSound();
    const auto documents = ZVDocumentController::sharedInstance().documents();
    ASSERT_EQ(documents.size(), 1u);
    auto& opened = dynamic_cast<ZVSoundDocument&>(*documents.front());
    EXPECT_EQ(opened.tracks().front()->sound().length(), length);
    EXPECT_EQ(opened.markers().markers().size(), 1u);
    opened.close();
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
}

TEST(Recorder, ASecondTakeStartedAfterTheQuestionHoldsTheSoundThatArrives)
{
    const ScopedSetting input(ZVSoundRecorderDocument::inputDeviceSummaryKey,
                              awaitDevice("out.monitor").deviceType());
    const ScopedSetting quality(ZVSoundRecorderDocument::qualityKey,
                                ZVSoundQuality{44100, 2, 2}.dictionary());
    const ScopedSetting stereo(ZVSoundRecorderDocument::configurationKey, 3);
    // The duration was never chosen: what the window shows for it holds.
    const ScopedSetting preRoll(ZVSoundRecorderDocument::additionalBufferKey, true);
    ZVSoundRecorderDocument recorder;
    EXPECT_EQ(recorder.recorder().dumpLength(), 2.0f);
    const auto takeFrames = [&] { return recorder.recorder().unadjustedLength(); };
    recorder.startRecording();
    ASSERT_TRUE(eventually([&] { return takeFrames() > 4410; }));
    recorder.stopRecording();
    ASSERT_TRUE(recorder.hasUnsavedSound());

    // The tone already arrives while the question waits for its answer, for longer than the pre-roll.
    const Playing playing("out", {sine(10 * 44100, 440), sine(10 * 44100, 440)});
    int questions = 0;
    recorder.setDiscardQuestion([&] {
        ++questions;
        const Frame from = playing.position();
        return eventually([&] { return playing.position() > from + 3 * 44100; });
    });
    recorder.startRecording();
    EXPECT_EQ(questions, 1);
    ASSERT_TRUE(recorder.isRecording());
    ASSERT_TRUE(eventually([&] { return takeFrames() > 3 * 44100; }));
    recorder.stopRecording();
    const Planes take = planesOf(*recorder.recorder().sound());
    ASSERT_GT(std::ssize(take.at(0)), 3 * 44100);
    // The pre-roll, and each second after it, holds the tone.
    for (Frame from = 0; from + 44100 <= std::ssize(take[0]); from += 44100) {
        float largest = 0;
        for (Frame frame = from; frame < from + 44100; ++frame)
            largest = std::max(largest, std::abs(take[0][std::size_t(frame)]));
        EXPECT_GT(largest, 0.4f) << "second from frame " << from;
    }
}
