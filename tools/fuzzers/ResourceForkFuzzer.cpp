// Resource forks, as Sound Designer files keep their settings in them.

#include "Fuzzing.h"

#include "app/formats/sd2/ResourceFork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        if (const auto fork = ResourceFork::fromBytes(bytesOf(data, size))) {
            for (const int id : {1000, 1001, 1002, 1003, 128}) {
                (void)fork->string("STR ", id);
                (void)fork->resource("sdML", id);
            }
        }
    } catch (const ZVError&) {
    }
    return 0;
}
