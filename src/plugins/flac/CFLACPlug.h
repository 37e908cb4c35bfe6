#pragma once

#include "framework/formats/CFilePlug.h"

namespace flac {

// Metadata keys of the FLAC settings, and the settings store's entry that holds them.
inline constexpr auto level = "ZVFlacquality";
inline constexpr auto settingsKey = "ZVFLACSettings";
inline constexpr int defaultLevel = 5;
inline constexpr int defaultBits = 16;

/// The depth that a save writes: what the metadata or else the stored settings say, in 12 to 24 bits
/// and no more than the sound holds.
int bitsToWrite(const Metadata& metadata, int soundBits);
/// The compression level from the metadata or else the stored settings.
int levelToWrite(const Metadata& metadata);

} // namespace flac

/// Reads and writes FLAC through libFLAC, with its comments and front cover.
class CFLACPlug final : public CFilePlug {
public:
    std::vector<CFormatDescriptor> GetFormats() const override;
    std::unique_ptr<CSoundDecoder> CreateSoundDecoder(CFile& file) const override;
    bool DoSaveSound(const CFormatDescriptor&) const override { return true; }
    std::unique_ptr<CSoundEncoder> CreateSoundEncoder(CFile& file, const CFormatDescriptor&,
                                                      const Metadata& metadata) const override;
};
