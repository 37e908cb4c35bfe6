// One file format's reader, named by FUZZ_FORMAT, fed files with the extension FUZZ_EXTENSION.

#include "Fuzzing.h"

#include "app/formats/chunks/ForeignCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        prepareFuzzing();
        // Codecs that the readers hand on are the media libraries' own, fuzzed by their makers; decoding
        // a few bytes into seconds of sound would leave little time for the chunks, which are ours.
        foreignCodecs::install(nullptr);
        return true;
    }();
    (void)prepared;
    readAsFormat(QStringLiteral(FUZZ_FORMAT), QStringLiteral(FUZZ_EXTENSION), data, size);
    return 0;
}
