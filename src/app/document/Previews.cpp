#include "app/document/Previews.h"

#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVAmplifyEffect.h"
#include "framework/pipeline/ZVConcatenateSources.h"
#include "framework/pipeline/ZVFadingsEffect.h"
#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

constexpr auto previewSizeKey = "ZVEditPreviewSize";

} // namespace

Frame PreviewPlan::total() const
{
    Frame frames = 0;
    for (const auto& [from, to] : ranges)
        frames += to - from;
    return frames;
}

double editPreviewSeconds()
{
    const double seconds = defaults().floatForKey(previewSizeKey);
    return seconds > 0.01 ? seconds : 0.5;
}

PreviewPlan selectionPreview(Frame length, double rate, const ZVSoundSelection& selection, bool atEnd,
                             double seconds)
{
    Frame frames = Frame(std::trunc(seconds * rate));
    Frame start = 0;
    if (atEnd) {
        start = selection.end() - frames;
        if (start < 0) {
            start = 0;
            frames = selection.end();
        }
    } else {
        start = selection.start();
        if (start + frames > length)
            frames = length - start;
    }
    frames = std::max<Frame>(0, frames);
    const Frame fade = std::min(Frame(std::trunc(rate * 0.005)), frames / 3);
    return {{{start, start + frames}}, fade, fade};
}

PreviewPlan editPreview(Frame length, double rate, const ZVSoundSelection& selection, bool withoutSelection,
                        double seconds)
{
    // In single precision, as the selection's edges are measured.
    const float s = float(selection.start()), e = float(selection.end()), size = float(seconds * rate);
    const Frame a = std::max<Frame>(0, Frame(std::trunc(s - size)));
    const Frame b = std::min(length, Frame(std::trunc(size + e)));
    PreviewPlan plan;
    plan.ranges.emplace_back(a, selection.start());
    if (!withoutSelection)
        plan.ranges.emplace_back(selection.start(), selection.end());
    plan.ranges.emplace_back(selection.end(), b);
    plan.fadeIn = (selection.start() - a) / 3;
    plan.fadeOut = (b - selection.end()) / 3;
    return plan;
}

SourcePtr previewSource(const TrackPtr& track, const PreviewPlan& plan)
{
    const SoundData data = track->sound().data();
    std::vector<SourcePtr> pieces;
    for (const auto& [from, to] : plan.ranges)
        if (to > from)
            pieces.push_back(ZVSoundReader::readSound(data, from, to));
    auto fades = std::make_shared<ZVFadingsEffect>(ZVConcatenateSources::concatenate(std::move(pieces)));
    fades->setTotalLength(plan.total());
    fades->setInLength(plan.fadeIn);
    fades->setOutLength(plan.fadeOut);
    const float gain = track->gain();
    if (gain < 0.99999f)
        return ZVAmplifyEffect::amplify(fades, gain);
    return fades;
}
