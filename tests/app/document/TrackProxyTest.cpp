#include "app/document/ZVTrackProxy.h"

#include "framework/core/MetadataKeys.h"
#include "framework/model/ZVTrack.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace {

/// Frames 0..9 of a track that starts at document frame 100.
TrackPtr placedTrack()
{
    Samples ramp(10);
    for (std::size_t index = 0; index < ramp.size(); ++index)
        ramp[index] = float(index) / 10;
    TrackPtr track = trackOf({ramp});
    track->setOffset(100);
    return track;
}

TEST(TrackProxy, ShowsTheRangeCountedFromItsStart)
{
    const TrackPtr track = placedTrack();
    const struct {
        Frame start, end;
        Frame offset, soundStart, length;
    } cases[] = {
        {103, 107, 0, 3, 4},  // inside
        {95, 105, 5, 0, 5},   // begins before the track
        {200, 300, 0, 10, 0}, // wholly after it
        {50, 80, 50, 0, 0},   // wholly before it
        {100, 110, 0, 0, 10}, // all of it
    };
    for (const auto& [start, end, offset, soundStart, length] : cases) {
        SCOPED_TRACE(testing::Message() << start << "-" << end);
        const ZVTrackProxy proxy(track, start, end);
        EXPECT_EQ(proxy.offset(), offset) << start << ".." << end;
        EXPECT_EQ(proxy.sound().length(), length) << start << ".." << end;
        Samples expected(static_cast<std::size_t>(length));
        for (Frame index = 0; index < length; ++index)
            expected[std::size_t(index)] = float(soundStart + index) / 10;
        EXPECT_EQ(planesOf(proxy.sound()), (Planes{expected})) << start << ".." << end;
    }
}

TEST(TrackProxy, CarriesCopiesOfEnvelopesAndMetadataWithoutTheMarkers)
{
    const TrackPtr track = placedTrack();
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {4, 0.5f}, {9, 0.5f}}));
    QVariantMap metadata = track->metadataObjects();
    metadata[trackKey::name] = "Voice";
    metadata[meta::markerList] = QVariant::fromValue(Markers{{.position = 2, .name = "A"}});
    track->metadata().setObjects(metadata);
    const Envelopes before = track->envelopes();

    const ZVTrackProxy proxy(track->snapshot(), 102, 108);
    EXPECT_EQ(proxy.volumes().volumes().front(), (ZVVolume{0, 0.75f}));
    EXPECT_EQ(proxy.volumes().volumes()[1], (ZVVolume{2, 0.5f}));
    EXPECT_EQ(proxy.metadataObjects().value(trackKey::name), "Voice");
    EXPECT_FALSE(proxy.metadataObjects().contains(meta::markerList));
    EXPECT_EQ(track->envelopes(), before);
    EXPECT_TRUE(track->metadataObjects().contains(meta::markerList));
}

} // namespace
