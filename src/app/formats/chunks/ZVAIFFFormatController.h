#pragma once

#include "framework/ui/ZVEffectController.h"
#include "platform/codecs/Codecs.h"

/// The settings dialog of the WAVE and AIFF formats: codec, bit depth, dither, resampling and whether to
/// save tags, with presets. Its settings have the keys of `saveSettings`. Main thread.
class ZVAIFFFormatController final : public ZVEffectController {
public:
    enum class FileType { aifc, wave };

    ZVAIFFFormatController(const QString& settingsName, FileType fileType);

    /// The codecs that the file type offers besides linear PCM, in the order of the menu.
    static std::vector<CodecID> formats(FileType fileType);
    /// Whether the settings name no codec.
    bool uncompressed() const;
};
