#include "Fuzzing.h"

#include "app/formats/BuiltInFormats.h"
#include "framework/core/CTempFile.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "platform/devices/AudioBlock.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A damaged header may claim hours of sound; reading this much shows how the reader copes with it.
constexpr Frame framesToPull = 1 << 18;

QTemporaryDir& folder()
{
    static QTemporaryDir folder;
    return folder;
}

} // namespace

void prepareFuzzing()
{
    static const bool prepared = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzzer";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        std::atexit(CTempFile::DestroyTempFiles);
        defaults().registerBundleDefaults();
        loadBuiltInFormats();
        return true;
    }();
    (void)prepared;
}

QString fileWith(const QString& extension, const std::uint8_t* data, std::size_t size)
{
    const QString path = folder().filePath("input." + extension);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytesOf(data, size)) != qint64(size))
        std::abort();
    return path;
}

void readAsFormat(const QString& formatName, const QString& extension, const std::uint8_t* data,
                  std::size_t size)
{
    prepareFuzzing();
    const ZVSoundFormat* format = ZVSoundFormatManager::sharedInstance().formatForName(formatName);
    if (!format)
        std::abort();
    const QString path = fileWith(extension, data, size);
    try {
        const SoundFile contents = format->reader()->readSoundFromFile(path, ZVProcessing::none());
        for (const TrackPtr& track : contents.tracks) {
            const SoundData sound = track->sound().data();
            const Frame frames = std::min(sound.length(), framesToPull);
            const auto reader = ZVSoundReader::readSound(sound, 0, frames);
            const RunningSource running(*reader);
            // A file of many short channels would spend its time clearing buffers.
            AudioBuffer buffer(reader->format().channelsPerFrame, std::clamp<Frame>(frames, 1, 4096));
            while (reader->retrieveData(buffer.block()) > 0) {}
        }
    } catch (const ZVError&) {
    }
}
