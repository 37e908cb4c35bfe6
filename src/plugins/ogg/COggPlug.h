#pragma once

#include "framework/formats/CFilePlug.h"

namespace ogg {

// The Ogg Vorbis settings, in a document's metadata and, under `settingsKey`, in the settings store.
inline constexpr auto settingsKey = "ZVOggSettings";
/// The quality step plus one, as a decimal text: "8" asks the encoder for 0.7.
inline constexpr auto quality = "ZVOggquality";
/// 0 managed average bit rate, 1 variable bit rate steered by the bit rate, 2 by the quality.
inline constexpr auto encodingType = "ZVOggencodingtype";

inline constexpr int defaultQuality = 7;
inline constexpr int defaultKilobits = 128;
inline constexpr int highestKilobits = 320;

/// How a save encodes, from the metadata, else the stored settings, else the defaults.
struct EncoderSettings {
    int quality = defaultQuality;
    int kilobits = defaultKilobits;
    int encodingType = 2;

    static EncoderSettings from(const Metadata& metadata);
};

} // namespace ogg

/// Reads and writes Ogg Vorbis through libvorbisfile and libvorbisenc, with the comments.
class COggPlug final : public CFilePlug {
public:
    std::vector<CFormatDescriptor> GetFormats() const override;
    std::unique_ptr<CSoundDecoder> CreateSoundDecoder(CFile& file) const override;
    bool DoSaveSound(const CFormatDescriptor&) const override { return true; }
    std::unique_ptr<CSoundEncoder> CreateSoundEncoder(CFile& file, const CFormatDescriptor&,
                                                      const Metadata& metadata) const override;
};
