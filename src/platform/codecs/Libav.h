#pragma once

// The owners and the calls over libavformat that the media readers and writers share: opening,
// creating and closing containers, copying streams, chapters and packets. Failures throw CodecError.

#include "platform/codecs/MediaFile.h"

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace libav {

/// Also frees what reads for an input that the library does not read itself.
struct FreeInput {
    void operator()(AVFormatContext* context) const;
};
void freeMaskedIO(AVIOContext* io);
using Input = std::unique_ptr<AVFormatContext, FreeInput>;

struct FreeOutput {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, FreeOutput>;

struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, FreePacket>;

/// Keeps the library from writing to the terminal; any thread, any number of times.
void silenceLibrary();

Input openInput(const std::string& path);
bool isVideo(const AVStream& stream);

/// Chapters as the muxer takes them; it frees them with the context.
void setChapters(AVFormatContext& output, const std::vector<MediaChapter>& chapters, int rate, Frame end);

Output openOutput(const std::string& muxer);
void startOutput(AVFormatContext& output, const std::string& path, int timeScale);
void endOutput(AVFormatContext& output);
AVStream* copyStream(AVFormatContext& output, const AVStream& stream);

Packet newPacket();

} // namespace libav
