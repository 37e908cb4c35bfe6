#include "app/recording/DeviceInputs.h"

#include "app/recording/ZVSoundRecorderSourceFactory.h"

InputDescription inputDescriptionFor(const DeviceDescription& description, DKDirection direction)
{
    const bool system =
        description.id == DKDevice::defaultInputType || description.id == DKDevice::defaultOutputType;
    const auto device = system ? std::nullopt : DKDevice::deviceWithType(description.id);
    return {.device = description,
            .url = {},
            .sourceFactory = ZVSoundRecorderSourceFactory::factoryForDevice(device, direction)};
}

std::vector<InputDescription> inputDeviceList()
{
    std::vector<InputDescription> inputs;
    for (const DeviceDescription& description : deviceListForDirection(DKDirection::Input))
        inputs.push_back(inputDescriptionFor(description));
    return inputs;
}

InputDescription defaultInputDeviceDescription()
{
    return inputDescriptionFor(defaultDeviceDescriptionForDirection(DKDirection::Input));
}
