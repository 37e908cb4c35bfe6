#include "app/recording/StreamInputs.h"

#include "app/recording/ZVSoundSourceFactory.h"
#include "app/recording/ZVStreamSource.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVLocalStreamer.h"

InputDescription currentDocumentInput()
{
    const QString name = localized("Current document");
    return {.device = {.device = name, .port = {}, .source = name, .id = "currentDoc"},
            .url = {},
            .sourceFactory = ZVSimpleSoundSourceFactory::factoryForClass<ZVCurrentStreamSource>()};
}

std::vector<InputDescription> streamerInputs()
{
    std::vector<InputDescription> inputs;
    for (const auto& streamer : ZVLocalStreamer::allStreamers())
        inputs.push_back(
            {.device = {.device = streamer->name(), .port = {}, .source = streamer->name(), .id = {}},
             .url = streamer->identifier(),
             .sourceFactory = ZVSimpleSoundSourceFactory::factoryForClass<ZVLocalStreamSource>()});
    return inputs;
}

std::vector<InputDescription> documentInputList()
{
    std::vector<InputDescription> inputs{currentDocumentInput()};
    std::ranges::move(streamerInputs(), std::back_inserter(inputs));
    return inputs;
}
