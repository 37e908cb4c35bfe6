#include "plugins/opus/ZVOpusWriter.h"

#include "plugins/opus/ZVOpusFormat.h"

ZVOpusWriter::ZVOpusWriter(const ZVSoundFormat& format)
    : ToolEncoderWriter(
        format, {"Opus encoder returned the following error: %@", "Opus encoding failed with result %d"})
{
}

QStringList ZVOpusWriter::opusencArguments(const Metadata& settings, double rate, int channels,
                                           const QString& path)
{
    const bool constrained =
        settings.contains(opus::encodingType) && settings.value(opus::encodingType).toInt() == 0;
    QStringList arguments{"--raw",      constrained ? "--cvbr" : "--vbr",
                          "--raw-bits", "16",
                          "--raw-rate", QString::number(qint64(rate)),
                          "--raw-chan", QString::number(channels),
                          "--bitrate",  QString::number(opus::bitRateFor(settings))};
    const CTagHeader comments = opus::commentsToWrite(settings);
    for (const CTag& tag : comments.tags())
        arguments << "--comment" << tag.name + "=" + tag.value;
    return arguments << "-" << path;
}

ChildProcess::Options ZVOpusWriter::encoder(const DKStreamDescription& blocks)
{
    const Metadata settings = withStoredSettings(metadata(), opus::settingsKey);
    return {.program = pluginTool("opusenc", "The Opus encoder was not found."),
            .arguments = opusencArguments(settings, blocks.sampleRate, blocks.channelsPerFrame, path()),
            .environment = QStringList{"TERM=xterm"}};
}
