// One file format's reader, named by FUZZ_FORMAT, fed files with the extension FUZZ_EXTENSION.

#include "Fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readAsFormat(QStringLiteral(FUZZ_FORMAT), QStringLiteral(FUZZ_EXTENSION), data, size);
    return 0;
}
