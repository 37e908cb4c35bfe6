#include "app/formats/chunks/SaveSettings.h"

#include "framework/core/CarriedTags.h"
#include "framework/core/ZVid3Converter.h"
#include "platform/system/UserDefaults.h"

namespace saveSettings {

int wholeBytesDepth(int bits)
{
    return std::min(32, std::max(bits - 1, 0) / 8 * 8 + 8);
}

Effective Effective::from(const QVariantMap& settings)
{
    Effective effective;
    effective.codec = CodecID(settings.value(saveSettings::formatID, 0).toUInt());
    effective.bitdepth = wholeBytesDepth(settings.value(saveSettings::bitdepth, 16).toInt());
    effective.dither = settings.value(saveSettings::dither, true).toBool();
    effective.resample = settings.value(saveSettings::resample, false).toBool();
    effective.resampleRate = settings.value(saveSettings::resampleRate, 44100.0).toDouble();
    effective.saveMetadata = settings.value(saveSettings::saveMetadata, true).toBool();
    return effective;
}

SampleType Effective::sampleType(bool signedBytes) const
{
    switch (bitdepth) {
    case 8: return signedBytes ? SampleType::Int8 : SampleType::UInt8;
    case 24: return SampleType::Int24;
    case 32: return SampleType::Float32;
    default: return SampleType::Int16;
    }
}

QVariantMap fromMetadata(const Metadata& metadata)
{
    return {
        {saveMetadata, metadata.value(meta::saveMetadata, true).toBool()},
        {resample, metadata.value(meta::resample, false).toBool()},
        {dither, !defaults().boolForKey(setting::noDither)},
        {bitdepth, wholeBytesDepth(metadata.value(meta::bitdepth, 16).toInt())},
        {resampleRate, metadata.value(meta::resampleRate, 44100.0).toDouble()},
    };
}

void intoMetadata(const QVariantMap& settings, Metadata& metadata)
{
    metadata[meta::saveMetadata] = settings.value(saveSettings::saveMetadata, true);
    metadata[meta::resample] = settings.value(saveSettings::resample, false);
    metadata[meta::bitdepth] = settings.value(saveSettings::bitdepth, 16);
    metadata[meta::resampleRate] = settings.value(saveSettings::resampleRate, 44100.0);
    metadata[meta::dither] = settings.value(saveSettings::dither, true);
}

Metadata savedMetadata(const Metadata& metadata, const Effective& settings)
{
    if (settings.saveMetadata)
        return metadata;
    Metadata kept;
    if (metadata.contains(meta::markerList))
        kept.insert(meta::markerList, metadata.value(meta::markerList));
    return kept;
}

bool hasTags(const Metadata& metadata)
{
    const auto isFilled = [&](const char* key) { return !metadata.value(key).toString().isEmpty(); };
    return std::ranges::any_of(meta::textTags, isFilled)
           || !metadata.value(meta::artwork).toByteArray().isEmpty() || !carried::comments(metadata).empty()
           || !carried::otherPictures(metadata).empty() || !carried::id3Frames(metadata).empty();
}

void writeTagChunk(const Metadata& metadata, CStream& stream)
{
    Metadata tags = metadata;
    tags.remove(meta::markerList);
    if (!hasTags(tags))
        return;
    stream.StartWriteChunk("ID3 ");
    stream.WriteData(ZVid3Converter::dataFromTags(tags));
    stream.FinishWriteChunk();
}

} // namespace saveSettings
