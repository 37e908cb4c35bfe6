// Cue sheets, read as markers.

#include "Fuzzing.h"

#include "app/document/CueSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        (void)markersOfCueSheet(QString::fromUtf8(bytesOf(data, size)), 44100);
    } catch (const ZVError&) {
    }
    return 0;
}
