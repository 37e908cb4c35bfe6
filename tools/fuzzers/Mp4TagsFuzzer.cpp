// MPEG-4 atoms: finding the item list in a file, and reading its items.

#include "Fuzzing.h"

#include "app/formats/mp4/Mp4Tags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        (void)mp4Tags::read(fileWith("m4a", data, size));
        (void)mp4Tags::parseItemList(bytesOf(data, size));
    } catch (const ZVError&) {
    }
    return 0;
}
