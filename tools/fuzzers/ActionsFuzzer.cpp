// Stored actions: property lists as the settings keep them, turned back into repeatable actions.

#include "Fuzzing.h"

#include "framework/tasks/ZVInvocationContainer.h"
#include "platform/system/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        const auto list = parsePropertyList(bytesOf(data, size));
        if (!list)
            return 0;
        (void)serializePropertyList(*list);
        if (list->typeId() == QMetaType::QVariantList)
            (void)performableEntries(list->toList());
        else
            (void)ZVInvocationContainer::containerForDescription(list->toMap());
    } catch (const ZVError&) {
    }
    return 0;
}
