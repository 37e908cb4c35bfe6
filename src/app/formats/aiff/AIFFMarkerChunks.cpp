#include "app/formats/aiff/AIFFMarkerChunks.h"

#include "framework/core/CMark.h"
#include "framework/core/ZVError.h"

namespace aiffMarkerChunks {

namespace {

/// Restores the stream's string form when it goes.
class StringTypeScope {
public:
    StringTypeScope(CStream& stream, CStream::StringType type)
        : stream_(stream)
        , previous_(stream.GetStringType())
    {
        stream.SetStringType(type);
    }
    ~StringTypeScope() { stream_.SetStringType(previous_); }
    Q_DISABLE_COPY_MOVE(StringTypeScope)

private:
    CStream& stream_;
    CStream::StringType previous_;
};

/// Opens the first "APPL" chunk of ours, skipping those of other programs.
bool openApplicationChunk(CStream& stream)
{
    for (auto chunk = stream.OpenFirstChunk("APPL"); chunk; chunk = stream.OpenNextChunk("APPL")) {
        if (chunk->length >= 4 && stream.Read<ChunkID>() == signature)
            return true;
    }
    return false;
}

} // namespace

void WriteToStream(const Markers& markers, const std::optional<QByteArray>& privateData, CStream& stream,
                   const Options& options)
{
    const auto count = quint16(markers.size());
    if (!markers.empty()) {
        stream.StartWriteChunk("MARK");
        stream << count;
        qint16 id = 1;
        for (const auto& marker : markers)
            stream << id++ << quint32(Frame(double(marker.position) * options.positionFactor)) << marker.name;
        stream.FinishWriteChunk();
    }
    if (markers.empty() && !options.alwaysApplication && !privateData)
        return;

    stream.StartWriteChunk("APPL");
    stream << signature;
    if (!markers.empty()) {
        stream.StartWriteChunk("mcol");
        stream << count;
        for (const auto& marker : markers)
            stream << CMark::Item2Color(marker.colorIndex + 1);
        stream.FinishWriteChunk();

        const StringTypeScope counted(stream, CStream::StringType::counted);
        stream.StartWriteChunk("mnam");
        stream << count;
        for (const auto& marker : markers)
            stream << marker.name;
        stream.FinishWriteChunk();
    }
    if (privateData) {
        stream.StartWriteChunk("priv");
        stream.WriteData(*privateData);
        stream.FinishWriteChunk();
    }
    stream.FinishWriteChunk();
}

Contents ReadFromStream(CStream& stream)
{
    Contents contents;
    if (const auto mark = stream.OpenFirstChunk("MARK")) {
        // Only the markers that the chunk holds whole: one that is cut short, or a count beyond them, says
        // nothing of where the others are, and the sound after it is whole.
        constexpr qint64 fixedBytes = 6;
        const auto count = mark->length >= 2 ? stream.Read<quint16>() : 0;
        for (int index = 0; index < count && mark->end() - stream.GetMarker() > fixedBytes; ++index) {
            stream.Read<qint16>();
            ZVMarker marker{.position = Frame(stream.Read<quint32>())};
            try {
                stream >> marker.name;
            } catch (const ZVError&) {
                break;
            }
            // The pad of an odd chunk may be all that the last name's pad is.
            if (stream.GetMarker() > mark->end() + mark->length % 2)
                break;
            contents.markers.push_back(marker);
        }
    }
    if (!openApplicationChunk(stream))
        return contents;

    stream.OpenChunkList();
    const auto known = [&](quint16 count) {
        return std::min<qsizetype>(count, std::ssize(contents.markers));
    };
    if (stream.OpenFirstChunk("mcol")) {
        const auto count = known(stream.Read<quint16>());
        for (qsizetype index = 0; index < count; ++index)
            contents.markers[index].colorIndex = CMark::Color2Item(stream.Read<qint16>()) - 1;
    }
    if (stream.OpenFirstChunk("mnam")) {
        const StringTypeScope counted(stream, CStream::StringType::counted);
        const auto count = known(stream.Read<quint16>());
        for (qsizetype index = 0; index < count; ++index)
            stream >> contents.markers[index].name;
    }
    if (const auto chunk = stream.OpenFirstChunk("priv"))
        contents.privateData = stream.ReadData(chunk->length);
    stream.CloseChunkList();
    stream.CloseChunk();
    return contents;
}

} // namespace aiffMarkerChunks
