#include "app/formats/media/ZVForeignFormat.h"

#include "app/formats/media/MediaSource.h"
#include "app/formats/media/MediaTags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QFileInfo>

#include <optional>

namespace {

/// An Ogg stream whose first packet begins with the codec's own mark.
bool oggWith(const QByteArray& head, const char* mark)
{
    constexpr int firstPacket = 28;
    return head.startsWith("OggS") && head.mid(firstPacket).startsWith(mark);
}

class ZVForeignReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override
    {
        std::optional<MediaReader> reader;
        try {
            reader.emplace(QFileInfo(path).absoluteFilePath().toStdString());
        } catch (const CodecError&) {
            throw ZVError(localized("QuickTime cannot open file"));
        }
        const MediaDescription& description = reader->description();
        Metadata metadata = mediaTags::read(path);
        mediaSource::describe(description, {}, {}, metadata);
        // A lossless codec keeps its depth; the others, and DSD's single bits, are taken as of 16 bits, as
        // a save in another format would write them.
        if (!metadata.contains(meta::bitdepth))
            metadata.insert(meta::bitdepth, std::clamp(description.bitsPerSample, 16, 32));
        return mediaSource::readSound(*reader, task, std::move(metadata));
    }
};

} // namespace

std::vector<std::unique_ptr<ZVForeignFormat>> ZVForeignFormat::all()
{
    const Row rows[] = {
        {"WavPack", "WavPack", {"wv"}, [](const QByteArray& head) { return head.startsWith("wvpk"); }},
        {"MonkeysAudio",
         "Monkey's Audio",
         {"ape"},
         [](const QByteArray& head) { return head.startsWith("MAC "); }},
        {"TTA", "True Audio", {"tta"}, [](const QByteArray& head) { return head.startsWith("TTA1"); }},
        {"TAK", "TAK", {"tak"}, [](const QByteArray& head) { return head.startsWith("tBaK"); }},
        {"Musepack",
         "Musepack",
         {"mpc", "mp+", "mpp"},
         [](const QByteArray& head) { return head.startsWith("MPCK") || head.startsWith("MP+"); }},
        {"Speex", "Speex", {"spx"}, [](const QByteArray& head) { return oggWith(head, "Speex   "); }},
        {"OggFLAC",
         "FLAC in Ogg",
         {"oga"},
         [](const QByteArray& head) {
             return oggWith(head, "\x7F"
                                  "FLAC");
         }},
        {"DSD",
         "DSD",
         {"dsf", "dff"},
         [](const QByteArray& head) {
             return head.startsWith("DSD ") || (head.startsWith("FRM8") && head.mid(12, 4) == "DSD ");
         }},
    };
    std::vector<std::unique_ptr<ZVForeignFormat>> formats;
    for (const Row& row : rows)
        formats.push_back(std::make_unique<ZVForeignFormat>(row));
    return formats;
}

ZVForeignFormat::ZVForeignFormat(Row row)
    : row_(std::move(row))
{
}

QString ZVForeignFormat::localizedFormatName() const
{
    return localized(row_.localName);
}

ZVSoundFormat::Properties ZVForeignFormat::properties() const
{
    return {.canWrite = false, .canMultiChannel = false, .maximalChannels = 2};
}

ZVSoundFormat::Signature ZVForeignFormat::checkSignature(const QByteArray& head) const
{
    if (head.size() < 16)
        return Signature::Unknown;
    return row_.names(head) ? Signature::Matches : Signature::Differs;
}

std::unique_ptr<ZVSoundFormatReader> ZVForeignFormat::reader() const
{
    return std::make_unique<ZVForeignReader>(*this);
}
