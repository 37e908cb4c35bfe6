#include "app/formats/BuiltInFormats.h"

#include "app/formats/aiff/ZVAIFFFormat.h"
#include "app/formats/caf/ZVCAFFormat.h"
#include "app/formats/chunks/ForeignCodecs.h"
#include "app/formats/media/MediaSource.h"
#include "app/formats/media/ZVAVFormat.h"
#include "app/formats/media/ZVForeignFormat.h"
#include "app/formats/media/ZVWMAFormat.h"
#include "app/formats/sd2/ZVSoundDesignerFormat.h"
#include "app/formats/wave/ZVWaveFormat.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include "framework/formats/ZVSoundFormatManager.h"
#include <QFileInfo>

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
        manager.addFormat(std::make_unique<ZVSoundDesignerFormat>());
        manager.addFormat(std::make_unique<ZVWMAFormat>());
        for (auto& format : ZVForeignFormat::all())
            manager.addFormat(std::move(format));

        // WAVE and AIFC files in codecs of their own, such as MPEG, GSM or G.722, go to the media codecs.
        foreignCodecs::install([](const QString& path, ZVProcessing& task) {
            MediaReader reader(QFileInfo(path).absoluteFilePath().toStdString());
            Metadata metadata;
            // Only for showing: a save chooses a codec of its own.
            mediaSource::describe(reader.description(), {}, {}, metadata);
            return mediaSource::readSound(reader, task, std::move(metadata),
                                          reader.description().fileChannels);
        });
    });
}
