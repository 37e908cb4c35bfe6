#include "app/document/Markers.h"

#include <array>
#include <cmath>

void replaceMarker(ZVMarkerList& list, const ZVMarker& old, const std::optional<ZVMarker>& edited)
{
    if (edited == old)
        return;
    if (!edited) {
        list.removeMarker(old);
        return;
    }
    list.replaceMarker(old, *edited);
    saveMarker(*edited);
}

Frame markerOnGrid(Frame position, double spacing, Frame documentLength)
{
    const double whole = std::trunc(spacing);
    // Below one frame every marker goes to the start, as the grid has no other place.
    if (!(whole >= 1))
        return 0;
    Frame placed = Frame(std::trunc(double(position) / spacing + 0.5) * whole);
    if (placed < 1)
        return 0;
    if (placed > documentLength)
        placed -= Frame(whole);
    return std::max<Frame>(0, placed);
}

namespace {

constexpr Frame window = 512;

/// `window` frames of up to two channels from `first` on; frames outside the sound are silent.
std::array<std::vector<float>, 2> readAround(const SoundData& sound, Frame first)
{
    const int all = sound.quality().channels;
    std::vector<float> planes(std::size_t(window * all));
    sound.read(AudioBlock(planes.data(), all, window, window), first);
    std::array<std::vector<float>, 2> samples;
    for (int c = 0; c < 2; ++c) {
        const auto plane = planes.begin() + std::min(c, all - 1) * window;
        samples[std::size_t(c)].assign(plane, plane + window);
    }
    return samples;
}

struct Search {
    std::optional<Frame> crossing;
    Frame quiet = 0;
};

/// Over the stereo mixes, for i from `begin` towards `end` inclusive.
Search stereoSearch(const std::array<std::vector<float>, 2>& s, int begin, int end)
{
    const auto& l = s[0];
    const auto& r = s[1];
    Search result;
    float best = 2.0f;
    const int direction = end >= begin ? 1 : -1;
    for (int i = begin;; i += direction) {
        const auto k = std::size_t(i);
        const float a1 = 0.4f * l[k] + r[k], a2 = 0.4f * r[k] + l[k];
        const float b1 = 0.4f * l[k + 4] + r[k + 4], b2 = 0.4f * r[k + 4] + l[k + 4];
        if (a1 <= 0 && a2 <= 0 && b1 >= 0 && b2 >= 0) {
            result.crossing = i + 2;
            return result;
        }
        if (const float energy = l[k] * l[k] + r[k] * r[k]; energy < best / 2) {
            best = energy;
            result.quiet = i;
        }
        if (i == end)
            return result;
    }
}

} // namespace

ZVSoundSelection selectionToCrossings(const SoundData& sound, const ZVSoundSelection& selection)
{
    const Frame length = sound.length();
    if (length == 0)
        return selection;
    const int channels = std::min(sound.quality().channels, 2);
    const bool stereo = channels == 2 && selection.numberSelected(channels) == 2;
    const int channel = selection.channelSelected(0) ? 0 : 1;
    Frame start = selection.start();
    Frame end = selection.end();

    const auto before = readAround(sound, start - (window - 1));
    if (stereo) {
        const Search found = stereoSearch(before, 507, 0);
        start = start - (window - 1) + found.crossing.value_or(found.quiet);
    } else {
        const auto& s = before[std::size_t(channel)];
        for (int k = 0; k >= -510; --k)
            if (const int at = 510 + k; s[std::size_t(at)] <= 0 && s[std::size_t(at) + 1] >= 0) {
                start += k;
                break;
            }
    }

    const auto after = readAround(sound, end - 1);
    if (stereo) {
        const Search found = stereoSearch(after, 0, 506);
        end += found.crossing.value_or(found.quiet);
    } else {
        const auto& s = after[std::size_t(channel)];
        for (int k = 0; k <= 510; ++k)
            if (s[std::size_t(k)] <= 0 && s[std::size_t(k) + 1] >= 0) {
                end += k;
                break;
            }
    }
    // The search reads past the ends as silence; the selection stays within the sound.
    start = std::clamp<Frame>(start, 0, length);
    end = std::clamp<Frame>(end, start, length);
    return {start, end, selection.mask()};
}
