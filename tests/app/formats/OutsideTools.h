#pragma once

// Outside programs as referees for the files that our formats read and write.

#include "support/Sounds.h"

#include "platform/system/ChildProcess.h"

/// The program's standard output; the test fails if it does not exit with 0. Started as the program
/// starts its tools, which spares the thread sanitizer a fork of a process with threads at work.
inline QByteArray outputOf(const QString& program, const QStringList& arguments)
{
    ChildProcess process({.program = program.startsWith('/') ? program : findTool(program),
                          .arguments = arguments,
                          .pipeOutput = true});
    QByteArray output = process.readAll();
    EXPECT_EQ(process.wait(), 0) << program.toStdString() << ": " << process.errorText().toStdString();
    return output;
}

inline int channelsFromProbe(const QString& path)
{
    return outputOf("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels",
                                "-of", "default=nw=1:nk=1", path})
        .trimmed()
        .toInt();
}

/// One entry of ffprobe's report on the first audio stream, such as "sample_rate" or "duration_ts".
inline QString probeStream(const QString& path, const QString& entry)
{
    return outputOf("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry,
                                "-of", "default=nw=1:nk=1", path})
        .trimmed();
}

inline QString probeTag(const QString& path, const QString& tag)
{
    return outputOf("ffprobe",
                    {"-v", "error", "-show_entries", "format_tags=" + tag, "-of", "default=nw=1:nk=1", path})
        .trimmed();
}

/// What ffmpeg decodes with the options that choose its output, such as "-map 0:a:1", channel by
/// channel, as floats.
inline Planes planesFromFFmpeg(const QString& path, const QStringList& choice, int channels)
{
    const QByteArray bytes =
        outputOf("ffmpeg", QStringList{"-v", "error", "-i", path} + choice + QStringList{"-f", "f32le", "-"});
    Planes planes(std::size_t(std::max(channels, 1)));
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(float));
    for (qsizetype index = 0; index < count; ++index)
        planes[std::size_t(index % channels)].push_back(samples[index]);
    return planes;
}

/// What ffmpeg decodes of the file's main audio stream.
inline Planes planesFromFFmpeg(const QString& path)
{
    return planesFromFFmpeg(path, {}, channelsFromProbe(path));
}

/// All channels of all tracks, in track order.
inline Planes planesOfTracks(const Tracks& tracks)
{
    Planes planes;
    for (const auto& track : tracks)
        for (auto& plane : planesOf(*track))
            planes.push_back(std::move(plane));
    return planes;
}

/// Each of ours equals one of theirs, and none of theirs is left over.
inline void expectSameChannels(Planes ours, Planes theirs, float tolerance)
{
    ASSERT_EQ(ours.size(), theirs.size());
    for (const auto& plane : ours) {
        const auto same = std::ranges::find_if(theirs, [&](const auto& their) {
            return their.size() == plane.size() && std::ranges::equal(plane, their, [&](float a, float b) {
                       return std::fabs(a - b) <= tolerance;
                   });
        });
        ASSERT_NE(same, theirs.end()) << "a channel of " << plane.size() << " frames matches none";
        theirs.erase(same);
    }
}

/// The arguments by which ffmpeg makes the stereo tone of that many seconds that most fixtures hold.
inline QString ffmpegTone(int seconds)
{
    return QString("-f lavfi -i sine=f=440:r=44100:d=%1 -ac 2").arg(seconds);
}

/// Makes a file with sox or ffmpeg, whose arguments are separated by spaces and name it OUT.
inline void makeWith(const QString& program, const QString& arguments, const QString& path)
{
    QStringList list = arguments.split(' ');
    list.replaceInStrings("OUT", path);
    if (program == "ffmpeg")
        list = QStringList{"-v", "error", "-y"} + list;
    outputOf(program, list);
}

/// A saw tooth, so that every frame differs from its neighbours.
inline Samples ramp(int frames, float step)
{
    Samples samples;
    for (int index = 0; index < frames; ++index)
        samples.push_back(float(index % 200 - 100) * step);
    return samples;
}

/// For a lossy codec: the same channels, in order, with little noise between them.
inline void expectNear(const Planes& ours, const Planes& theirs)
{
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t channel = 0; channel < ours.size(); ++channel) {
        ASSERT_EQ(ours[channel].size(), theirs[channel].size());
        double noise = 0;
        double signal = 0;
        for (std::size_t index = 0; index < ours[channel].size(); ++index) {
            noise += std::pow(double(ours[channel][index]) - theirs[channel][index], 2);
            signal += std::pow(double(ours[channel][index]), 2);
        }
        EXPECT_LT(noise, signal / 20) << "channel " << channel;
    }
}

/// Half-scale, in frames of 44.1 kHz.
inline Samples sine(int frames, double frequency)
{
    Samples samples;
    for (int index = 0; index < frames; ++index)
        samples.push_back(float(0.5 * std::sin(2 * M_PI * frequency * index / 44100)));
    return samples;
}
