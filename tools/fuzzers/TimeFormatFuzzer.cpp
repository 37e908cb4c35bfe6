// Time templates: parsing a pattern, then writing and reading times with it.

#include "Fuzzing.h"

#include "framework/ui/TimeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    const QString text = QString::fromUtf8(bytesOf(data, size));
    // The first line is the pattern, the rest a time typed in it.
    const auto lineEnd = text.indexOf('\n');
    try {
        if (const auto format = TimeFormat::parse(text.left(lineEnd))) {
            for (const Frame frames : {Frame(0), Frame(1), Frame(44100) * 3600 * 10 + 17})
                (void)format->scan(format->format(frames, 44100), 44100);
            if (lineEnd >= 0)
                (void)format->scan(QStringView(text).mid(lineEnd + 1), 44100);
            (void)format->tickSpacing(100, 44100);
        }
    } catch (const ZVError&) {
    }
    return 0;
}
