#include "app/document/Clipping.h"

#include <cmath>

std::optional<Frame> findLoudest(const SoundData& sound, const ZVSoundSelection& selection,
                                 const std::function<bool(double)>& cancelled)
{
    const bool maximum = !selection.isEmpty();
    ZVSoundSelection range = selection.clampedTo(sound.length());
    if (!maximum) {
        if (selection.start() >= sound.length() - 1)
            return std::nullopt;
        range = {selection.start() + 1, sound.length()};
    }
    const int channels = sound.quality().channels;
    constexpr Frame chunk = 102400;
    std::vector<float> planes(std::size_t(chunk * channels));
    float loudest = 0;
    std::optional<Frame> found;
    for (Frame from = range.start(); from < range.end(); from += chunk) {
        if (cancelled && cancelled(double(from - range.start()) / double(range.length())))
            return std::nullopt;
        const Frame frames = std::min(chunk, range.end() - from);
        sound.read(AudioBlock(planes.data(), channels, frames, chunk), from);
        for (Frame f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                const float a = std::abs(planes[std::size_t(c * chunk + f)]);
                if (a > loudest) {
                    loudest = a;
                    found = from + f;
                    if (a > clippedLevel)
                        return found;
                }
            }
    }
    // A silent selection has its loudest sample at its start.
    return maximum ? found.value_or(range.start()) : std::optional<Frame>();
}
