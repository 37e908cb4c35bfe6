#pragma once

#include <array>

/// The keys of a document's `Metadata`.
namespace meta {

// Tags, all text
inline constexpr auto title = "ZVTitle";
inline constexpr auto artist = "ZVArtist";
inline constexpr auto album = "ZVAlbum";
inline constexpr auto albumArtist = "ZVAlbumArtist";
inline constexpr auto composer = "ZVComposer";
inline constexpr auto conductor = "ZVConductor";
inline constexpr auto producer = "ZVProducer";
inline constexpr auto publisher = "ZVPublisher";
inline constexpr auto year = "ZVYear";
inline constexpr auto track = "ZVTrack";
inline constexpr auto trackInfo = "ZVTrackInfo";
inline constexpr auto genre = "ZVGenre";
inline constexpr auto comment = "ZVComment";
inline constexpr auto description = "ZVDescription";
inline constexpr auto lyrics = "ZVLyrics";
inline constexpr auto copyright = "ZVCopyright";
inline constexpr auto commercial = "ZVCommercial";
inline constexpr auto isrc = "ZVISRC";
inline constexpr auto podcastURL = "ZVPodcastURL";

inline constexpr std::array textTags{
    title,     artist, album,   albumArtist, composer, conductor, producer,   publisher, year,      track,
    trackInfo, genre,  comment, description, lyrics,   copyright, commercial, isrc,      podcastURL};

// The bytes of an image file, kept as they came so that a save never re-encodes them
inline constexpr auto artwork = "ZVArtwork";

// `Markers`, in document frames
inline constexpr auto markerList = "ZVMarkerList";

// What the file was
inline constexpr auto codec = "ZVCodec";
inline constexpr auto bitrate = "ZVBitrate";
inline constexpr auto filesize = "ZVFilesize";
inline constexpr auto originalSampleRate = "ZVOriginalSampleRate";
inline constexpr auto quickTimeMovie = "ZVQuickTimeMovie";
/// The speakers of the file's channels, as a WAVE speaker mask, where a format says which they are.
inline constexpr auto channelMask = "ZVChannelMask";
/// The bits of integer samples that were more than the sound keeps as floats: their lowest bits are
/// rounded in any save that writes the samples anew.
inline constexpr auto integerBits = "ZVIntegerBits";

// How to save it
inline constexpr auto bitdepth = "ZVBitdepth";
inline constexpr auto codecID = "ZVCodecID";
inline constexpr auto waveCodecID = "ZVWaveCodecID";
inline constexpr auto dither = "ZVDither";
inline constexpr auto resample = "ZVResample";
inline constexpr auto resampleRate = "ZVResampleRate";
inline constexpr auto saveMetadata = "ZVSaveMetadata";

// How to show and play it
inline constexpr auto beats = "ZVBeats";
inline constexpr auto loopPlayback = "ZVLoopPlayback";

} // namespace meta
