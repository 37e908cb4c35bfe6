#include "app/formats/BuiltInFormats.h"

#include "app/formats/ZVAIFFFormat.h"
#include "app/formats/ZVAVFormat.h"
#include "app/formats/ZVCAFFormat.h"
#include "app/formats/ZVWaveFormat.h"
#include "framework/formats/ZVSoundFormatManager.h"

#include <mutex>

void loadBuiltInFormats()
{
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        auto& manager = ZVSoundFormatManager::sharedInstance();
        manager.addFormat(std::make_unique<ZVAIFFFormat>());
        manager.addFormat(std::make_unique<ZVWaveFormat>());
        for (auto& format : ZVAVFormat::all())
            manager.addFormat(std::move(format));
        manager.addFormat(std::make_unique<ZVCAFFormat>());
    });
}
