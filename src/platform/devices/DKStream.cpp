#include "platform/devices/DKStream.h"

#include "platform/devices/PulseConnection.h"
#include "platform/system/Clock.h"

#include <cmath>

namespace {

constexpr int queuedBuffers = 4;
constexpr auto serversChoice = std::uint32_t(-1);

DKStream& streamIn(void* userData)
{
    return *static_cast<DKStream*>(userData);
}

DKStream::Failure failureFor(int error)
{
    switch (error) {
    case PA_ERR_KILLED:
    case PA_ERR_NOENTITY: return DKStream::Failure::DeviceGone;
    case PA_ERR_ACCESS: return DKStream::Failure::AccessDenied;
    case PA_ERR_CONNECTIONTERMINATED: return DKStream::Failure::NoServer;
    default: return DKStream::Failure::Other;
    }
}

/// A stream that the server has not yet confirmed cannot be closed, so that is put off until it has.
void closeWhenPossible(pa_stream* stream, void* = nullptr)
{
    if (pa_stream_get_state(stream) == PA_STREAM_CREATING)
        return pa_stream_set_state_callback(stream, closeWhenPossible, nullptr);

    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

} // namespace

DKStream::DKStream(DKDevice device, const QString& name, Callback callback)
    : device_(std::move(device))
    , callback_(std::move(callback))
    , planes_(int(device_.channelPositions.size()), maxBlockFrames)
    , interleaved_(device_.channelPositions.size() * maxBlockFrames)
{
    pa_channel_map map{.channels = std::uint8_t(device_.channelPositions.size())};
    std::ranges::transform(device_.channelPositions, map.map,
                           [](int code) { return pa_channel_position_t(code); });
    const pa_sample_spec layout{PA_SAMPLE_FLOAT32NE, std::uint32_t(device_.nominalSampleRate()),
                                map.channels};

    const PulseConnection::Lock lock;
    pa_context* const context = PulseConnection::shared().context();
    stream_ = context ? pa_stream_new(context, qUtf8Printable(name), &layout, &map) : nullptr;
    if (!stream_) {
        failure_ = context ? Failure::Other : Failure::NoServer;
        return;
    }
    listen();
    connect();
}

DKStream::~DKStream()
{
    if (!stream_)
        return;

    const PulseConnection::Lock lock;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    closeWhenPossible(stream_);
}

void DKStream::betweenCallbacks(const std::function<void()>& work)
{
    const PulseConnection::Lock lock;
    work();
}

Frame DKStream::queuedFrames() const
{
    return queuedBuffers * device_.bufferSizeInFrames;
}

Frame DKStream::frameAtTime(std::int64_t time) const
{
    return Frame(std::floor(double(time - epoch()) * 1e-6 * device_.nominalSampleRate()));
}

std::int64_t DKStream::timeOfFrame(Frame frame) const
{
    return epoch() + std::llround(double(frame) * 1e6 / device_.nominalSampleRate());
}

Frame DKStream::latency() const
{
    const Frame ahead = transferred_ - frameAtTime(microsecondsSinceBoot());
    return std::max<Frame>(isOutput() ? ahead : -ahead, 0);
}

std::int64_t DKStream::epoch() const
{
    if (const std::int64_t measured = epoch_)
        return measured;

    const Frame atSocket = std::max<Frame>(transferred_ - (isOutput() ? queuedFrames() : 0), 0);
    return microsecondsSinceBoot() - std::llround(double(atSocket) * 1e6 / device_.nominalSampleRate());
}

void DKStream::listen()
{
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { streamIn(self).stateChanged(); }, this);
    pa_stream_set_latency_update_callback(
        stream_, [](pa_stream*, void* self) { streamIn(self).updateClock(); }, this);
    pa_stream_set_underflow_callback(
        stream_, [](pa_stream*, void* self) { ++streamIn(self).dropouts_; }, this);
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, std::size_t, void* self) { streamIn(self).read(); }, this);

    const auto onRequest = [](pa_stream*, std::size_t bytes, void* self) {
        streamIn(self).write(Frame(bytes / streamIn(self).bytesPerFrame()));
    };
    pa_stream_set_write_callback(stream_, onRequest, this);
}

void DKStream::connect()
{
    const auto bytes = [this](Frame frames) { return std::uint32_t(std::size_t(frames) * bytesPerFrame()); };
    const pa_buffer_attr buffering{.maxlength = serversChoice,
                                   .tlength = bytes(queuedFrames()),
                                   .prebuf = serversChoice,
                                   .minreq = bytes(device_.bufferSizeInFrames / 2),
                                   .fragsize = bytes(device_.bufferSizeInFrames)};
    // Early requests leave nearly all of an output's latency in our queue, where it absorbs a late callback.
    const auto pacing = isOutput() ? PA_STREAM_EARLY_REQUESTS : PA_STREAM_ADJUST_LATENCY;
    const auto flags = pa_stream_flags_t(pacing | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);

    const QByteArray uid = device_.deviceUID.toUtf8();
    const int result = isOutput()
                           ? pa_stream_connect_playback(stream_, uid, &buffering, flags, nullptr, nullptr)
                           : pa_stream_connect_record(stream_, uid, &buffering, flags);
    if (result < 0)
        failure_ = failureFor(-result);
}

void DKStream::stateChanged()
{
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
        failure_ = failureFor(pa_context_errno(pa_stream_get_context(stream_)));
}

void DKStream::updateClock()
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing
        || (isOutput() ? !timing->playing || timing->read_index_corrupt : timing->write_index_corrupt))
        return;

    const std::int64_t bytes = isOutput() ? timing->read_index : timing->write_index;
    const auto passed =
        std::llround(double(bytes) / double(bytesPerFrame()) * 1e6 / device_.nominalSampleRate());
    const auto atSocket = passed + std::int64_t(timing->source_usec) - std::int64_t(timing->sink_usec);
    epoch_ = microsecondsSinceBoot() - std::int64_t(timing->transport_usec) - atSocket;
}

void DKStream::write(Frame frames)
{
    while (frames > 0) {
        const AudioBlock block = planes_.block().first(std::min(frames, maxBlockFrames));
        block.clear();
        callback_(block, transferred_);

        for (int channel = 0; channel < block.channels(); ++channel) {
            const float* plane = block.channel(channel).data();
            for (Frame frame = 0; frame < block.frames(); ++frame)
                interleaved_[std::size_t(frame * block.channels() + channel)] = plane[frame];
        }
        const std::size_t bytes = std::size_t(block.frames()) * bytesPerFrame();
        pa_stream_write(stream_, interleaved_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
        transferred_ += block.frames();
        frames -= block.frames();
    }
}

void DKStream::read()
{
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
        if (!data)
            ++dropouts_;
        deliver(static_cast<const float*>(data), Frame(bytes / bytesPerFrame()));
        pa_stream_drop(stream_);
    }
}

/// Without samples it delivers silence, so that what follows a hole stays in its place.
void DKStream::deliver(const float* samples, Frame frames)
{
    for (Frame done = 0; done < frames;) {
        const AudioBlock block = planes_.block().first(std::min(frames - done, maxBlockFrames));
        for (int channel = 0; channel < block.channels(); ++channel) {
            float* plane = block.channel(channel).data();
            for (Frame frame = 0; frame < block.frames(); ++frame)
                plane[frame] = samples ? samples[(done + frame) * block.channels() + channel] : 0;
        }
        callback_(block, transferred_);
        transferred_ += block.frames();
        done += block.frames();
    }
}
