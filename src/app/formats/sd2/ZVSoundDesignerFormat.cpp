#include "app/formats/sd2/ZVSoundDesignerFormat.h"

#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/sd2/ResourceFork.h"
#include "app/formats/sources/TrackLayout.h"
#include "app/formats/sources/ZVFileReader.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

namespace {

class ZVSoundDesignerReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override
    {
        const auto invalid = [] {
            return ZVError(localized("This file does not seem to be a valid SoundDesigner II audio file."));
        };
        const auto fork = ResourceFork::besideFile(path);
        if (!fork)
            throw invalid();
        const auto size = fork->string("STR ", 1000);
        const auto rate = fork->string("STR ", 1001);
        const auto channels = fork->string("STR ", 1002);
        if (!size || !rate || !channels)
            throw invalid();
        bool numbers[3];
        const int bytes = size->trimmed().toInt(&numbers[0]);
        const double sampleRate = rate->trimmed().toDouble(&numbers[1]);
        const int count = channels->trimmed().toInt(&numbers[2]);
        if (!numbers[0] || !numbers[1] || !numbers[2] || bytes < 1 || bytes > 4 || count < 1 || count > 4
            || !(sampleRate >= 1000 && sampleRate <= 1'000'000))
            throw invalid();

        // Two and three bytes are big-endian integers; one and four are the program's own, as they stand.
        constexpr SampleType types[] = {SampleType::Int8, SampleType::Int16, SampleType::Int24,
                                        SampleType::Float32};
        const DKStreamDescription layout{sampleRate, count, types[bytes - 1], bytes == 2 || bytes == 3};

        Metadata metadata;
        if (const auto markers = fork->resource("KRVZ", 128)) {
            CIOHandle stream(*markers);
            aiff::prepareStream(stream);
            stream.OpenChunkList();
            setMarkers(metadata, aiffMarkerChunks::ReadFromStream(stream).markers);
        }
        metadata.insert(meta::bitdepth, bytes * 8);
        const auto source = ZVFileReader::readFromFile(path, layout, 0);
        return {readIntoTracks(*source, aiff::prepareTracks(count), std::min(bytes, 4), task), metadata};
    }
};

} // namespace

std::unique_ptr<ZVSoundFormatReader> ZVSoundDesignerFormat::reader() const
{
    return std::make_unique<ZVSoundDesignerReader>(*this);
}

QStringList ZVSoundDesignerFormat::lossesFor(const ReadableTracks&, const Metadata& metadata) const
{
    return cannotRepresentMetadata(metadata) + cannotRepresentMarkers(metadata);
}
