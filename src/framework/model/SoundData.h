#pragma once

#include "framework/core/ZVProcessing.h"
#include "framework/model/SoundSummary.h"
#include "framework/model/ZVDataFragmentPointer.h"
#include "framework/model/ZVSoundQuality.h"
#include "framework/pipeline/ZVAudioSource.h"

class CTempFile;
struct FragmentNode;

/// Samples and their summary, as a value. Copies share their storage, so a copy costs nothing and is a
/// snapshot: no later edit disturbs it, and any number of threads may read it.
///
/// Cutting and joining cost the logarithm of the number of fragments, never samples, and silence takes
/// no room. Whatever touches storage may throw `ZVError`, and then has changed nothing.
class SoundData {
public:
    SoundData() = default;
    /// That many frames of silence.
    explicit SoundData(const ZVSoundQuality& quality, Frame length = 0);

    /// Pulls the source to its end, converted to the quality.
    static SoundData fromSource(SourcePtr source, const ZVSoundQuality& quality,
                                ZVProcessing& task = ZVProcessing::none());
    /// Takes over finished files that, one after the other, hold frames of the quality. Nothing is copied.
    static SoundData fromFiles(const ZVSoundQuality& quality, std::vector<std::unique_ptr<CTempFile>> files,
                               SoundSummary summary);

    const ZVSoundQuality& quality() const { return quality_; }
    Frame length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }

    /// Fill the whole buffer or block; frames before 0 and past the end are silent.
    void readData(std::span<std::byte> frames, Frame position) const;
    void read(AudioBlock block, Frame position) const;

    /// The channel's peaks, from 0 to 1, over equal slices of [from, to); 0 outside the sound.
    /// A peak may reach up to 511 frames beyond its slice. Touches no file.
    void retrieveSummary(Frame from, Frame to, int channel, std::span<float> peaks) const;
    /// The same for the first channels at once, one vector of peaks for each, all of one size; those
    /// beyond the sound's channels are 0. One walk over the fragments serves them all.
    void retrieveSummary(Frame from, Frame to, std::span<std::vector<float>> channels) const;

    /// Each channel's largest magnitude over the frames [from, to), as the summaries hold it, where that
    /// is exact: for samples of up to 16 bits whose summaries were measured from them. Reads no more than
    /// the frames at the ends of the range that share a summary point with frames outside it.
    std::optional<Peaks> exactPeaks(Frame from, Frame to) const;

    /// The frames [from, to), as far as they exist.
    SoundData slice(Frame from, Frame to) const;
    /// This sound itself if it has the quality already.
    SoundData converted(const ZVSoundQuality& quality, ZVProcessing& task = ZVProcessing::none()) const;

    /// Only the samples' rate changes, so they play faster or slower.
    void setRate(float rate) { quality_.rate = rate; }
    /// Drops the tail, or adds silence.
    void setLength(Frame length);

    /// Whole frames in this sound's quality.
    void append(std::span<const std::byte> frames);
    /// Rounded to this sound's quality, without dither.
    void append(AudioBlock block);
    /// The other sound has the same sample size and channels.
    void append(const SoundData& other);
    void replace(Frame from, Frame to, const SoundData& other);

private:
    void setRoot(std::shared_ptr<const FragmentNode> root);
    /// The channels [first, first + channels.size()), which the sound has.
    void retrieveSummaries(Frame from, Frame to, int first, std::span<const std::span<float>> channels) const;

    ZVSoundQuality quality_;
    Frame length_ = 0;
    std::shared_ptr<const FragmentNode> root_;
};
