#pragma once

#include "framework/core/CStream.h"
#include "framework/core/Metadata.h"
#include "platform/codecs/Codecs.h"
#include "platform/devices/DKStreamDescription.h"

namespace setting {
/// Whether the WAVE and AIFF writers leave out dither, as the dialog last chose.
inline constexpr auto noDither = "ZVNoDither";
} // namespace setting

/// How the WAVE and AIFF writers save, as their settings dialog edits it: a dictionary with the keys
/// below, which the format objects make from a document's metadata and write back into it.
namespace saveSettings {

inline constexpr auto formatID = "formatID";
inline constexpr auto bitdepth = "bitdepth";
inline constexpr auto dither = "dither";
inline constexpr auto resample = "resample";
inline constexpr auto resampleRate = "resampleRate";
inline constexpr auto saveMetadata = "saveMetadata";

/// Rounds a bit depth up to whole bytes: 8, 16, 24 or 32.
int wholeBytesDepth(int bits);

/// The settings of a dictionary, as a writer reads them.
struct Effective {
    /// 0 for linear PCM.
    CodecID codec = 0;
    int bitdepth = 16;
    bool dither = true;
    bool resample = false;
    double resampleRate = 44100;
    bool saveMetadata = true;

    static Effective from(const QVariantMap& settings);

    /// Resampling to less than 1000 Hz is left undone.
    double outputRate(double rate) const { return resample && resampleRate >= 1000 ? resampleRate : rate; }
    bool isLinear() const { return codec == 0 || codec == codec::linearPCM; }
    /// Whether each sample stands alone, so that several tracks can be saved as channels of one sound;
    /// for other codecs a writer saves their mix.
    bool keepsChannels() const { return isLinear() || codec == codec::aLaw || codec == codec::muLaw; }
    /// For linear PCM, the sample type of the file; 8 bits are unsigned unless `signedBytes`.
    SampleType sampleType(bool signedBytes) const;
    /// The depth to dither to, or 0.
    int ditheringLevel() const { return isLinear() && dither && bitdepth <= 23 ? bitdepth : 0; }
};

/// The shared part of the format objects' settings: all but the codec, which each keeps under a key of
/// its own.
QVariantMap fromMetadata(const Metadata& metadata);
void intoMetadata(const QVariantMap& settings, Metadata& metadata);

/// The metadata without what should not be saved, when the settings say to save none.
Metadata savedMetadata(const Metadata& metadata, const Effective& settings);
/// Whether an ID3 tag has anything to hold.
bool hasTags(const Metadata& metadata);
/// An "ID3 " chunk with the tags, if there are any.
void writeTagChunk(const Metadata& metadata, CStream& stream);

} // namespace saveSettings
