// Sound Designer files: the settings in the resource fork beside the file, then the sound itself.
// The input's first two bytes (big-endian) give the length of the fork that follows them; what comes
// after the fork is the data file.

#include "Fuzzing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    if (size < 2)
        return 0;
    const std::size_t forkLength = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
    const std::uint8_t* const sound = data + 2 + forkLength;
    const std::size_t soundLength = size - 2 - forkLength;
    const QFileInfo info(fileWith("sd2", sound, soundLength));
    QFile fork(info.dir().filePath("._" + info.fileName()));
    if (!fork.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || fork.write(bytesOf(data + 2, forkLength)) != qint64(forkLength))
        std::abort();
    fork.close();
    readAsFormat(QStringLiteral("SoundDesigner"), QStringLiteral("sd2"), sound, soundLength);
    return 0;
}
