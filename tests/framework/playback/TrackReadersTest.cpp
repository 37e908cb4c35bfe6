#include "framework/playback/MixTracks.h"
#include "framework/playback/ZVTrackReader.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <deque>

using testing::ElementsAre;
using testing::FloatNear;

namespace {

TrackPtr trackWith(const Planes& planes, const QVariantMap& metadata = {})
{
    auto track = trackOf(planes, 44100, 2);
    for (const auto& [key, value] : metadata.asKeyValueRange())
        track->metadata().setValue(key, value);
    return track;
}

Samples lastFrame(const Planes& planes)
{
    Samples frame;
    for (const Samples& plane : planes)
        frame.push_back(plane.back());
    return frame;
}

/// Inverts a mono track, late.
class LateInverter final : public TrackEffect {
public:
    QString name() const override { return "Late"; }
    bool initialiseWithFormat(const DKStreamDescription&) override { return true; }
    bool initialised() const override { return true; }
    bool bypass() const override { return false; }
    void setBypass(bool) override {}
    QVariantMap settings() const override { return {}; }
    void setSettings(const QVariantMap&) override {}
    std::shared_ptr<TrackEffect> copy() const override { return std::make_shared<LateInverter>(); }

    Frame latency() const override { return 300; }
    void reset() override { line_.assign(std::size_t(latency()), 0); }
    void render(AudioBlock block) override
    {
        for (float& sample : block.channel(0)) {
            line_.push_back(-sample);
            sample = line_.front();
            line_.pop_front();
        }
    }

private:
    std::deque<float> line_;
};

} // namespace

TEST(MixTracks, ALoneTrackPassesExactlyHoweverItIsListenedTo)
{
    for (const Planes& planes : {Planes{noise(9000)}, Planes{noise(9000), noise(9000, 2)}}) {
        SCOPED_TRACE(testing::Message() << planes.size() << " channels");
        const auto track =
            trackWith(planes, {{trackKey::mute, true}, {trackKey::volume, 0.3}, {trackKey::type, 6}});
        const auto mix = mixTracks({track});
        EXPECT_EQ(mix->format().sampleType, SampleType::Int16);
        EXPECT_EQ(pullAll(*mix), planes);

        track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.3f}}));
        EXPECT_EQ(mixTracks({track})->format().sampleType, SampleType::Float32);
    }
}

TEST(MixTracks, PlacesMonoTracksByTheirCodes)
{
    const struct {
        QVariant code;
        float left, right;
    } cases[] = {{{}, 1, 1}, {0, 1, 0}, {3, 1, 0}, {1, 0, 1},
                 {4, 0, 1},  {2, 1, 1}, {5, 1, 1}, {6, 0.7071f, 0.7071f}};

    const auto bed = trackWith({Samples(10, 0.75f), Samples(10, -0.25f)});
    for (const auto& [code, left, right] : cases) {
        SCOPED_TRACE((code.isValid() ? code.toString() : QString("no code")).toStdString());
        const auto mono = trackWith({Samples(10, 0.5f)}, {{trackKey::type, code}});
        EXPECT_THAT(lastFrame(pullAll(*mixTracks({bed, mono}))),
                    ElementsAre(FloatNear(0.75f + left / 2, 1e-4f), FloatNear(-0.25f + right / 2, 1e-4f)))
            << code.toInt();
        EXPECT_THAT(lastFrame(pullAll(*mixTracks({mono, mono}))), ElementsAre(1));
    }
}

TEST(MixTracks, FollowsOffsetsVolumesAndMuting)
{
    const auto late = trackWith({Samples(2, 0.5f)}, {{trackKey::volume, 0.5}});
    late->setOffset(3);
    const auto muted = trackWith({Samples(4, 0.5f)}, {{trackKey::mute, true}});
    EXPECT_EQ(pullAll(*mixTracks({trackWith({Samples(2, 0.5f)}), late, muted})),
              (Planes{{0.5f, 0.5f, 0, 0.25f, 0.25f}}));
}

TEST(TrackVolumeReader, EnvelopesMoveWithTheTrack)
{
    const auto track = trackWith({Samples(1001, 0.5f)});
    track->setOffset(5000);
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0}, {1000, 2}}));
    track->setEnvelope(ZVVolumeList(EnvelopeType::Panning, {{0, -0.5f}, {1000, 0.5f}}));

    const Planes mono = pullAll(*ZVTrackVolumeReader::readTrack(*track), 77);
    ASSERT_EQ(mono.size(), 1u);
    EXPECT_LT(largestDifference(mono[0], ramp(1001, 0, 0.001f)), 1e-5);

    const Planes stereo = pullAll(*mixTracks({track}), 77);
    const struct {
        std::size_t frame;
        float left, right;
    } points[] = {{4999, 0, 0}, {5250, 0.1433f, 0.3201f}, {5500, 0.5f, 0.5f}, {6000, 1.4142f, 0}};
    for (const auto& [frame, left, right] : points) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_NEAR(stereo.at(0).at(frame), left, 1e-4) << frame;
        EXPECT_NEAR(stereo.at(1).at(frame), right, 1e-4) << frame;
    }
}

TEST(TrackVolumeReader, EffectsAreAlignedAndOnlyAppliedWhenAsked)
{
    Samples samples = noise(2000);
    const auto track = trackWith({samples});
    track->setEffects({std::make_shared<LateInverter>(), std::make_shared<LateInverter>(),
                       std::make_shared<LateInverter>()});
    EXPECT_EQ(pullAll(*ZVTrackVolumeReader::readTrack(*track))[0], samples);

    // A save holds the effects as a bounce does.
    std::ranges::transform(samples, samples.begin(), std::negate());
    for (const Mixing mixing : {Mixing::Plain, Mixing::AsHeard}) {
        SCOPED_TRACE(mixing == Mixing::Plain ? "plain" : "as heard");
        const auto mix = mixTracks({track}, mixing);
        EXPECT_EQ(pullAll(*mix, 128)[0], samples);
        EXPECT_EQ(pullAll(*mix)[0], samples);
    }
}

TEST(TrackReader, EachPullHearsTheTrackAsItIsAndGlidesThere)
{
    const auto track = trackWith({Samples(9000, 0.5f), Samples(9000, 0.25f)});
    ZVTrackReader reader(track, 0, 9000);
    const RunningSource running(reader);
    const auto next = [&] { return lastFrame(pullFrames(reader, 1000)); };

    reader.setMask(2);
    EXPECT_THAT(next(), ElementsAre(0, 0.25f));
    reader.setMask(3);
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 2}}));
    EXPECT_THAT(next(), ElementsAre(1, 0.5f));

    track->metadata().setValue(trackKey::mute, true);
    const Samples fading = pullFrames(reader, 1000)[0];
    EXPECT_GT(fading[1], 0.9f);
    EXPECT_EQ(fading.back(), 0);

    track->metadata().setValue(trackKey::mute, false);
    reader.setMute(true);
    EXPECT_THAT(next(), ElementsAre(0, 0));
    reader.setMute(false);
    track->setOffset(-4500);
    EXPECT_THAT(next(), ElementsAre(0, 0));
}
