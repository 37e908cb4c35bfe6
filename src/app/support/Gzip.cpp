#include "app/support/Gzip.h"

#include <zlib.h>

#include <cmath>

namespace {

constexpr int chunkBytes = 16384;
constexpr int gzipWindowBits = 15 + 16;
constexpr int detectingWindowBits = 15 + 32;

Bytef* input(const QByteArray& data)
{
    // zlib's type lacks the const, but it never writes there.
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
}

} // namespace

bool isGzippedData(const QByteArray& data)
{
    return data.size() >= 2 && quint8(data[0]) == 0x1F && quint8(data[1]) == 0x8B;
}

std::optional<QByteArray> gzippedData(const QByteArray& data, double level)
{
    if (data.isEmpty() || isGzippedData(data))
        return data;

    z_stream stream{};
    const int zlibLevel = level < 0 ? Z_DEFAULT_COMPRESSION : int(std::lround(level * 9));
    if (deflateInit2(&stream, zlibLevel, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;

    QByteArray output(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = input(data);
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) >= output.size())
            output.resize(output.size() + chunkBytes);
        stream.next_out = reinterpret_cast<Bytef*>(output.data()) + stream.total_out;
        stream.avail_out = uInt(output.size() - qsizetype(stream.total_out));
        status = deflate(&stream, Z_FINISH);
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    output.resize(qsizetype(stream.total_out));
    return output;
}

std::optional<QByteArray> gunzippedData(const QByteArray& data)
{
    if (data.isEmpty() || !isGzippedData(data))
        return data;

    z_stream stream{};
    if (inflateInit2(&stream, detectingWindowBits) != Z_OK)
        return std::nullopt;

    QByteArray output(data.size() * 2, Qt::Uninitialized);
    stream.next_in = input(data);
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) >= output.size())
            output.resize(output.size() + std::max<qsizetype>(data.size() / 2, chunkBytes));
        stream.next_out = reinterpret_cast<Bytef*>(output.data()) + stream.total_out;
        stream.avail_out = uInt(output.size() - qsizetype(stream.total_out));
        status = inflate(&stream, Z_SYNC_FLUSH);
    }
    // A stream that stops short of its end, or whose check sum is wrong, gives nothing at all.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    if (inflateEnd(&stream) != Z_OK || !whole)
        return std::nullopt;
    output.resize(qsizetype(stream.total_out));
    return output;
}
