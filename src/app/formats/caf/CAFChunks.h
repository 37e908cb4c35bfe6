#pragma once

#include "framework/core/Metadata.h"

#include <QIODevice>

#include <map>

/// The chunks of a CAF file: its layout for the audio, and our own for tags and markers.
namespace caf {

struct Chunk {
    QByteArray type;
    /// Where the body begins in the file, and its length.
    qint64 start = 0;
    qint64 length = 0;
};

/// The chunks behind the file header, in their order; a 'data' chunk of unknown size runs to the end.
/// Throws `ZVError` if the file is no CAF.
std::vector<Chunk> chunksOf(QIODevice& file);
/// The bodies of the chunks that are not sound, by type; the first of each type.
using Bodies = std::map<QByteArray, QByteArray>;
Bodies smallBodies(QIODevice& file, const std::vector<Chunk>& chunks);

/// The packet table: frames that the codec put before the sound, and those that are sound.
struct PacketTable {
    qint64 packets = 0;
    qint64 validFrames = 0;
    qint32 primingFrames = 0;
    qint32 remainderFrames = 0;
    std::vector<qint64> sizes;
};
QByteArray packetTableBody(const PacketTable& table);
std::optional<PacketTable> readPacketTable(QByteArrayView body);

/// 'info', then 'mark', 'CLST' and 'strg' when there are markers, then "ID3 ": whole chunks.
/// The markers are placed at `fileRate` (`markersAtRate`).
QByteArray metadataChunks(const Metadata& metadata, double fileRate);
/// The sample rate in a 'desc' body; 0 if it is damaged.
double sampleRateOf(QByteArrayView description);
/// Tags and markers from the chunks that `metadataChunks` writes; what is damaged is left out.
Metadata readMetadata(const Bodies& bodies);

/// The types that a save of new tags leaves behind and writes anew.
bool isMetadataChunk(const QByteArray& type);

QByteArray chunk(const char* type, const QByteArray& body);

} // namespace caf
