#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/AudioBlock.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

/// An open codec of libavcodec, with a packet and a frame to pass through it. Only for this folder.
struct CodecSession {
    enum class Direction { Decode, Encode };

    CodecSession(const CodedFormat& format, Direction direction);
    /// Takes over a context that is open already.
    explicit CodecSession(AVCodecContext* opened);

    /// Throws `CodecError` if the status is one of failure.
    static void check(int status);
    /// For the status of a call that receives: false when nothing more is ready. Throws like `check`.
    static bool received(int status);

    // Between the frame's samples, however they are laid out, and a block of the same shape.
    void readFrame(AudioBlock block) const;
    void fillFrame(AudioBlock block) const;
    /// Makes the frame anew for the encoder, with the block's samples.
    void fillNewFrame(AudioBlock block, std::int64_t pts) const;

    struct Free {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };

    std::unique_ptr<AVCodecContext, Free> context;
    std::unique_ptr<AVPacket, Free> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, Free> frame{av_frame_alloc()};
};
