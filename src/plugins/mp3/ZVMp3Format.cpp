#include "plugins/mp3/ZVMp3Format.h"

#include "framework/core/CFile.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVid3Converter.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/formats/ZVStreamDecoderManager.h"
#include "framework/ui/ZVFormatController.h"
#include "platform/system/UserDefaults.h"
#include "plugins/mp3/Mp3Tags.h"
#include "plugins/mp3/ZVMp3Reader.h"
#include "plugins/mp3/ZVMp3StreamDecoder.h"
#include "plugins/mp3/ZVMp3Writer.h"
#include "plugins/shared/PluginTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr qint64 copyPieceBytes = 512'000;

} // namespace

void loadPlug()
{
    ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<ZVMp3Format>());
    ZVStreamDecoderManager::manager().registerDecoder<ZVMp3StreamDecoder>(
        ZVStreamDecoderManager::Role::Fallback);
}

QString ZVMp3Format::localizedFormatName() const
{
    return localized("Mp3");
}

ZVSoundFormat::Properties ZVMp3Format::properties() const
{
    return {.canMultiChannel = false, .hasSettings = true, .canEditMetadata = true, .maximalChannels = 2};
}

ZVSoundFormat::Signature ZVMp3Format::checkSignature(const QByteArray& head) const
{
    // A frame header: eleven bits of sync, a layer, and a bit rate and sample rate that exist. Files
    // often begin with something else before their first frame, so nothing here says they differ.
    if (head.size() < 4)
        return Signature::Unknown;
    const auto byte = [&](int index) { return quint8(head[index]); };
    const bool frame = byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0 && (byte(1) & 0x18) != 0x08
                       && (byte(1) & 0x06) != 0 && (byte(2) & 0xF0) != 0xF0 && (byte(2) & 0x0C) != 0x0C;
    return frame ? Signature::Resembles : Signature::Unknown;
}

std::unique_ptr<ZVSoundFormatReader> ZVMp3Format::reader() const
{
    return std::make_unique<ZVMp3Reader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVMp3Format::writer() const
{
    return std::make_unique<ZVMp3Writer>(*this);
}

bool ZVMp3Format::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    Metadata settings = withStoredSettings(metadata, mp3::settingsKey);
    settings.insert(mp3::encodingType, settings.value(mp3::encodingType, 0));
    settings.insert(meta::bitrate, settings.value(meta::bitrate, "128").toString());
    // What the writer does without the setting, so that each control shows it.
    settings.insert(mp3::vbrQuality, settings.value(mp3::vbrQuality, 4));
    settings.insert(mp3::lameQuality, settings.value(mp3::lameQuality, 2));
    settings.insert(mp3::jointStereo, settings.value(mp3::jointStereo, true));
    settings.insert(mp3::sampleRate, settings.value(mp3::sampleRate, -2));
    settings.insert(mp3::tagVersion, settings.value(mp3::tagVersion, "id3v2.3"));

    ZVFormatController dialog(localized("MP3 Settings"));
    SettingsForm& form = dialog.form();
    const auto encoding = [&] { return dialog.values().value("lameencodingtype").toInt(); };
    form.addChoice("lameencodingtype", "Encoding",
                   {{localized("Constant bit rate"), 0},
                    {localized("Average bit rate"), 1},
                    {localized("Variable bit rate"), 2}});
    std::vector<SettingsForm::Choice> bitrates;
    for (const int kilobits : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
        bitrates.push_back({localized("%d kbit/s", kilobits), QString::number(kilobits)});
    form.showWhen(form.addChoice("bitrate", "Bit rate", bitrates), [=] { return encoding() != 2; });
    form.showWhen(form.addNumber("vbrquality", "Quality", {.minimum = 0, .maximum = 9}),
                  [=] { return encoding() == 2; });
    form.addNumber("lamequality", "Algorithm quality", {.minimum = 0, .maximum = 9});
    form.addCheckBox("jointstereo", "Joint stereo");
    std::vector<SettingsForm::Choice> rates{{localized("Keep the sound's rate"), -2},
                                            {localized("Nearest standard rate"), -1}};
    for (const auto& [index, hertz] : std::vector<std::pair<int, int>>{{0, 8000},
                                                                       {1, 11025},
                                                                       {2, 12000},
                                                                       {3, 16000},
                                                                       {4, 22050},
                                                                       {5, 24000},
                                                                       {6, 32000},
                                                                       {7, 44100},
                                                                       {8, 48000}})
        rates.push_back({localized("%d Hz", hertz), index});
    form.addChoice("lamesamplerate", "Sample rate", rates);
    form.addChoice(
        "tagversion", "Tags",
        {{"ID3v1", "id3v1"}, {"ID3v2.2", "id3v2.2"}, {"ID3v2.3", "id3v2.3"}, {"ID3v2.4", "id3v2.4"}});
    form.addSeparator();
    form.addCheckBox("haslamearguments", "Add encoder arguments");
    form.enableWhen(form.addText("lamearguments", "Arguments"), QString("haslamearguments"));
    form.enableWhen(form.addCheckBox("onlylamearguments", "Only these arguments"),
                    QString("haslamearguments"));

    if (dialog.runModalForPrefs(settings) != ZVGenericModalController::Response::OK)
        return false;
    metadata = settings;
    Metadata stored;
    for (const char* key : mp3::settingKeys) {
        if (settings.contains(key))
            stored[key] = settings.value(key);
    }
    if (!stored.isEmpty())
        defaults().setValue(mp3::settingsKey, stored);
    return true;
}

QStringList ZVMp3Format::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList losses;
    if (tracks.size() > 1)
        losses << localized("downmix");
    // Artwork and markers make the writer take version 2.3 instead.
    const Metadata settings = withStoredSettings(metadata, mp3::settingsKey);
    const int version = mp3::id3v2Version(mp3::tagVersionFor(settings));
    if (version == 0 && !mp3::id3v1HoldsEveryTag(settings))
        losses << localized("ID3v1 tags lost");
    else
        losses << cannotRepresentForeignTags(metadata, version, false);
    return losses + cannotRepresentMovie(metadata) + cannotRepresentEditsForTracks(tracks);
}

bool ZVMp3Format::copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                   ZVProcessing& task) const
{
    mp3::TagLayout layout;
    mp3::readTags(file, &layout);
    if (layout.id3v2Overruns)
        return false;
    const QString version = mp3::tagVersionFor(metadata);
    const int id3v2 = mp3::id3v2Version(version);

    const CFile source(file);
    CFile target(copy, CFile::Mode::create);
    qint64 written = 0;
    if (id3v2 > 0) {
        const QByteArray tag = ZVid3Converter::dataFromTags(metadata, id3v2);
        target.WriteBlock(tag.constData(), 0, tag.size());
        written = tag.size();
    }

    const qint64 audioBytes = layout.fileBytes - layout.id3v2Bytes - (layout.hasId3v1 ? 128 : 0);
    QByteArray piece(copyPieceBytes, '\0');
    for (qint64 copied = 0; copied < audioBytes;) {
        const qint64 count = source.ReadBlockUpTo(piece.data(), layout.id3v2Bytes + copied,
                                                  std::min(copyPieceBytes, audioBytes - copied));
        if (count <= 0)
            throw ZVError::errorWithCode(EIO);
        target.WriteBlock(piece.constData(), written + copied, count);
        copied += count;
        task.progress(double(copied) / double(audioBytes));
    }
    if (id3v2 == 0 || layout.hasId3v1) {
        const QByteArray block = mp3::id3v1Block(metadata);
        target.WriteBlock(block.constData(), target.GetEOF(), block.size());
    }
    target.CloseFile();
    return true;
}
