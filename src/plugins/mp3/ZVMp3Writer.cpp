#include "plugins/mp3/ZVMp3Writer.h"

#include "framework/core/CFile.h"
#include "framework/core/Cid3Header.h"
#include "framework/core/ZVid3Converter.h"
#include "plugins/mp3/Mp3Tags.h"

namespace {

struct OutputRate {
    double hertz;
    const char* text;
};

constexpr OutputRate outputRates[] = {{8000, "8"},   {11025, "11.025"}, {12000, "12"},
                                      {16000, "16"}, {22050, "22.05"},  {24000, "24"},
                                      {32000, "32"}, {44100, "44.1"},   {48000, "48"}};

/// The entry nearest to the rate; the lower one on a tie.
const char* nearestRate(double rate)
{
    const OutputRate* best = std::begin(outputRates);
    for (const OutputRate& candidate : outputRates) {
        if (std::abs(candidate.hertz - rate) < std::abs(best->hertz - rate))
            best = &candidate;
    }
    return best->text;
}

QStringList resampling(const Metadata& settings, double rate)
{
    const QVariant chosen = settings.value(mp3::sampleRate);
    if (chosen.isValid() && chosen.toInt() != -2) {
        const int index = chosen.toInt();
        return {"--resample", index >= 0 ? outputRates[std::min(index, 8)].text : nearestRate(rate)};
    }
    if (rate < 8000)
        return {"--resample", "8"};
    if (rate > 96000)
        return {"--resample", "48"};
    return {};
}

} // namespace

ZVMp3Writer::ZVMp3Writer(const ZVSoundFormat& format)
    : ToolEncoderWriter(format, {"LAME returned the following error: %@", "LAME failed with result %d"})
{
}

Metadata ZVMp3Writer::settingsFor(const Metadata& metadata)
{
    const Metadata stored = mp3::storedSettings();
    Metadata settings = withStoredSettings(metadata, mp3::settingsKey);
    for (const char* key : {mp3::hasArguments, mp3::arguments, mp3::onlyArguments}) {
        settings.remove(key);
        if (stored.contains(key))
            settings[key] = stored.value(key);
    }
    return settings;
}

QStringList ZVMp3Writer::lameArguments(const Metadata& settings, double rate, int channels,
                                       qsizetype tagBytes, const QString& path)
{
    QStringList arguments = resampling(settings, rate);
    if (tagBytes > 0)
        arguments << "--add-id3v2"
                  << "--pad-id3v2-size" << QString::number(tagBytes);
    arguments << "-r"
              << "--bitwidth"
              << "16"
              << "--quiet"
              << "-s" << QString::number(rate / 1000, 'f', 4) << "--little-endian";

    const bool separate = settings.contains(mp3::jointStereo) && !settings.value(mp3::jointStereo).toBool();
    const QString mode = channels == 1 ? "m" : separate ? "s" : "j";
    if (!settings.value(mp3::onlyArguments).toBool()) {
        const QString bitrate = settings.value(meta::bitrate, "128").toString();
        arguments << "-m" << mode << "-q" << settings.value(mp3::lameQuality, 2).toString();
        switch (settings.value(mp3::encodingType, 0).toInt()) {
        case 0:
            arguments << "--cbr"
                      << "-b" << bitrate;
            break;
        case 1: arguments << "--abr" << bitrate; break;
        case 2:
            arguments << "-v"
                      << "-V" << settings.value(mp3::vbrQuality, 4).toString();
            break;
        default: break;
        }
    } else if (channels == 1) {
        arguments << "-m"
                  << "m";
    }
    if (settings.value(mp3::hasArguments).toBool())
        arguments << settings.value(mp3::arguments).toString().split(' ', Qt::SkipEmptyParts);
    return arguments << "-" << path;
}

ChildProcess::Options ZVMp3Writer::encoder(const DKStreamDescription& blocks)
{
    const QString program = pluginTool("lame", "The tool lame was not found.");
    settings_ = settingsFor(metadata());
    Metadata tagged = settings_;
    tagged[meta::originalSampleRate] = blocks.sampleRate;
    if (const int version = mp3::id3v2Version(mp3::tagVersionFor(settings_)); version > 0)
        id3v2_ = ZVid3Converter::dataFromTags(tagged, version);
    return {.program = program,
            .arguments =
                lameArguments(settings_, blocks.sampleRate, blocks.channelsPerFrame, id3v2_.size(), path()),
            .environment = QStringList{"TERM=xterm"}};
}

void ZVMp3Writer::finishFile()
{
    CFile file(path(), CFile::Mode::update);
    if (!id3v2_.isEmpty()) {
        QByteArray head(Cid3Header::headerBytes, '\0');
        head.resize(file.ReadBlockUpTo(head.data(), 0, head.size()));
        const qint64 room = std::min(Cid3Header::TagSize(head), file.GetEOF());
        if (room >= id3v2_.size()) {
            QByteArray block = id3v2_ + QByteArray(room - id3v2_.size(), '\0');
            block.replace(6, 4, head.mid(6, 4));
            block[5] = char(block[5] & ~0x10);
            file.WriteBlock(block.constData(), 0, block.size());
        } else {
            // lame pads its block by some 128 KB at the most, which a large cover passes: the audio then
            // moves back to make room.
            mp3::replaceHead(file, room, id3v2_);
        }
    }
    if (mp3::id3v2Version(mp3::tagVersionFor(settings_)) == 0) {
        const QByteArray block = mp3::id3v1Block(settings_);
        file.WriteBlock(block.constData(), file.GetEOF(), block.size());
    }
    file.CloseFile();
}
