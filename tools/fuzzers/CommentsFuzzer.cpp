// Vorbis-style comment packets, as Ogg and FLAC files carry them.

#include "Fuzzing.h"

#include "plugins/shared/CTagHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        const CTagHeader tags = CTagHeader::fromPacket(bytesOf(data, size));
        (void)tags.SearchTag("TITLE");
    } catch (const ZVError&) {
    }
    return 0;
}
