#include "support/SoundServer.h"

#include "platform/system/ChildProcess.h"
#include "support/Testing.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

QString pactl(const QStringList& arguments)
{
    ChildProcess tool({.program = findTool("pactl"), .arguments = arguments, .pipeOutput = true});
    return QString::fromUtf8(tool.readAll()).trimmed();
}

DKDevice awaitDevice(const QString& uid)
{
    std::optional<DKDevice> device;
    if (!eventually([&] { return (device = DKDevice::deviceWithUID(uid)).has_value(); }))
        throw std::runtime_error("No device " + uid.toStdString());
    return *device;
}

PluggedSink::PluggedSink(const QString& name, int rate, int channels)
    : module_(
        pactl({"load-module", "module-null-sink", "sink_name=" + name, "format=float32le", "norewinds=1",
               "rate=" + QString::number(rate), "channels=" + QString::number(channels)}))
{
    awaitDevice(name + ".monitor");
}

void PluggedSink::unplug()
{
    if (!module_.isEmpty())
        pactl({"unload-module", std::exchange(module_, {})});
}

SinkMonitor::SinkMonitor(const QString& sink)
    : SinkMonitor(awaitDevice(sink + ".monitor"))
{
}

SinkMonitor::SinkMonitor(const DKDevice& monitor)
    : ring_(Frame(60 * monitor.nominalSampleRate()), monitor.channelsForDirection(DKDirection::Input))
    , captured_(std::size_t(ring_.channels()))
    , stream_(monitor, "Test", [this](AudioBlock block, Frame) { ring_.write(block); })
{
    EXPECT_TRUE(eventually([this] { return ring_.count() > 0; }));
}

const Planes& SinkMonitor::captured()
{
    AudioBuffer arrived(ring_.channels(), ring_.count());
    ring_.read(arrived.block());
    for (int channel = 0; channel < ring_.channels(); ++channel)
        std::ranges::copy(arrived.block().channel(channel),
                          std::back_inserter(captured_[std::size_t(channel)]));
    return captured_;
}

Planes SinkMonitor::awaitSound()
{
    const auto pause = Frame(stream_.device().nominalSampleRate() / 4);
    std::optional<Frame> first;
    Frame end = 0;
    EXPECT_TRUE(eventually([&] {
        for (const Frame arrived = std::ssize(captured()[0]); consumed_ < arrived; ++consumed_) {
            if (!isSilent(consumed_)) {
                first = first.value_or(consumed_);
                end = consumed_ + 1;
            }
        }
        return first && consumed_ - end >= pause;
    }));
    return slice(first.value_or(0), end);
}

Planes SinkMonitor::listen(Frame frames)
{
    const Frame from = std::ssize(captured()[0]);
    EXPECT_TRUE(eventually([&] { return std::ssize(captured()[0]) >= from + frames; }));
    consumed_ = std::min(from + frames, Frame(std::ssize(captured_[0])));
    return slice(from, consumed_);
}

bool SinkMonitor::isSilent(Frame frame) const
{
    return std::ranges::all_of(captured_,
                               [&](const Samples& plane) { return plane[std::size_t(frame)] == 0; });
}

Planes SinkMonitor::slice(Frame from, Frame to) const
{
    Planes planes;
    for (const Samples& plane : captured_)
        planes.emplace_back(plane.begin() + from, plane.begin() + to);
    return planes;
}

Playing::Playing(const QString& sink, Planes planes)
    : planes_(std::move(planes))
    , stream_(awaitDevice(sink), "Test", [this](AudioBlock block, Frame) { fill(block); })
{
}

void Playing::fill(AudioBlock block)
{
    const Frame frames = std::min(block.frames(), std::ssize(planes_[0]) - position_);
    for (int channel = 0; channel < block.channels() && frames > 0; ++channel)
        std::copy_n(planes_[std::size_t(channel)].begin() + position_, frames,
                    block.channel(channel).begin());
    position_ += std::max<Frame>(frames, 0);
}

void expectPlayedThrough(SinkMonitor& heard, bool playThrough, Frame frames)
{
    const auto loud =
        std::ranges::count_if(heard.captured()[0], [](float sample) { return std::abs(sample) > 0.01f; });
    if (playThrough)
        EXPECT_GT(loud, frames / 2);
    else
        EXPECT_EQ(loud, 0);
}

TwoPlayers::TwoPlayers(bool ownGroups)
{
    const auto tone = folder_.filePath("tone.raw");
    EXPECT_EQ(QProcess::execute(findTool("sox"), {"-q", "-n", "-t", "f32", "-r", "44100", "-c", "2", tone,
                                                  "synth", "30", "sine", "440", "vol", "0.25"}),
              0);
    if (ownGroups)
        for (auto* player : {&first_, &second_})
            player->setChildProcessModifier([] { ::setsid(); });
    else
        first_.setChildProcessModifier([] { ::setpgid(0, 0); });
    first_.start(findTool("pacat"), {"--raw", "--format=float32le", "--rate=44100", "--channels=2", tone});
    if (!ownGroups)
        second_.setChildProcessModifier([group = pid_t(first_.processId())] { ::setpgid(0, group); });
    second_.start(findTool("ffmpeg"),
                  {"-loglevel", "error", "-re", "-f", "lavfi", "-i",
                   "aevalsrc=0.5*sin(2*PI*1000*t):s=44100:c=stereo:d=30", "-f", "pulse", "default"});
    EXPECT_TRUE(first_.waitForStarted() && second_.waitForStarted());
    EXPECT_TRUE(eventually([] { return pactl({"list", "short", "sink-inputs"}).count('\n') == 1; }));
}

TwoPlayers::~TwoPlayers()
{
    for (auto* player : {&first_, &second_}) {
        player->kill();
        player->waitForFinished();
    }
}
