#include "app/document/Silences.h"

#include "framework/core/CMark.h"

#include <cmath>

namespace {

/// Names markers after the pattern, counting on with each.
class Namer {
public:
    explicit Namer(const QString& pattern)
        : pattern_(AnalyzeMarker(pattern))
    {
    }
    ZVMarker at(Frame position, int colorIndex)
    {
        ZVMarker marker{position, CreateMarker(pattern_), colorIndex};
        ++pattern_.value;
        return marker;
    }

private:
    MarkPrefs pattern_;
};

} // namespace

std::optional<Markers> silenceMarkers(const SoundData& sound, ZVSoundSelection range, Frame origin,
                                      const SilenceSearch& search,
                                      const std::function<bool(double)>& cancelled)
{
    const int channels = sound.quality().channels;
    if (channels < 1 || channels > 2)
        return Markers{};
    if (range.isEmpty())
        range = {0, sound.length()};
    range = range.clampedTo(sound.length());
    Namer names(search.pattern);
    Markers found;
    const Frame chunk = 10000 / channels;
    std::vector<float> planes(std::size_t(chunk * channels));
    Frame position = range.start() + origin;
    bool silent = false;
    Frame quiet = 0;
    const auto mark = [&] {
        if (quiet > search.minimalLength)
            found.push_back(names.at(position - quiet / (2 * channels), search.colorIndex));
    };
    for (Frame from = range.start(); from < range.end(); from += chunk) {
        const Frame frames = std::min(chunk, range.end() - from);
        sound.read(AudioBlock(planes.data(), channels, frames, chunk), from);
        for (Frame f = 0; f < frames; ++f) {
            ++position;
            for (int c = 0; c < channels; ++c) {
                const float a = std::abs(planes[std::size_t(c * chunk + f)]);
                if (!silent) {
                    if (a < search.threshold) {
                        silent = true;
                        quiet = 0;
                    }
                } else if (a > search.threshold) {
                    silent = false;
                    mark();
                } else {
                    ++quiet;
                }
            }
        }
        if (cancelled && cancelled(double(from + frames - range.start()) / double(range.length())))
            return std::nullopt;
    }
    if (silent)
        mark();
    return found;
}

Markers equallySpacedMarkers(const QString& pattern, double first, double interval, Frame length,
                             int colorIndex)
{
    Markers made;
    if (interval < 200)
        return made;
    Namer names(pattern);
    // Each position is reckoned from the first, so that no error of adding builds up over a long sound.
    const double start = std::max(first, 0.0);
    for (std::int64_t index = 0;; ++index) {
        const double position = start + double(index) * interval;
        if (!(position < double(length)))
            break;
        made.push_back(names.at(Frame(position), colorIndex));
    }
    return made;
}
