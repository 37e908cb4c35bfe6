#include "app/document/RawExport.h"

#include "framework/core/FileReplacement.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <vector>

namespace {

/// One buffer for the whole export, written as soon as it is filled.
constexpr std::size_t bufferBytes = 300'000;

void swapSamples(std::span<std::byte> bytes, int sampleBytes)
{
    for (std::size_t at = 0; at + std::size_t(sampleBytes) <= bytes.size(); at += std::size_t(sampleBytes))
        std::reverse(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at) + sampleBytes);
}

} // namespace

void exportRawDataTo(const SoundData& sound, const QString& path, bool littleEndian, ZVProcessing& task)
{
    const auto failed = [&path] { return ZVError(localized("Creation of the file '%@' failed!", path)); };
    FileReplacement replacement(path);
    QFile file(replacement.path());
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    const ZVSoundQuality quality = sound.quality();
    const int frameBytes = quality.bytes * quality.channels;
    const Frame framesPerRead = Frame(bufferBytes) / std::max(frameBytes, 1);
    const bool swap = littleEndian != (std::endian::native == std::endian::little);
    std::vector<std::byte> buffer(std::size_t(framesPerRead * frameBytes));
    for (Frame done = 0; done < sound.length();) {
        const Frame frames = std::min(framesPerRead, sound.length() - done);
        const std::span<std::byte> chunk(buffer.data(), std::size_t(frames * frameBytes));
        sound.readData(chunk, done);
        if (swap)
            swapSamples(chunk, quality.bytes);
        if (file.write(reinterpret_cast<const char*>(chunk.data()), qint64(chunk.size()))
            != qint64(chunk.size()))
            throw ZVError(
                localized("%@ %@", localized("Creation of the file '%@' failed!", path), file.errorString()));
        done += frames;
        task.progress(double(done) / double(sound.length()));
    }
    if (!file.flush())
        throw failed();
    file.close();
    replacement.commit();
}
