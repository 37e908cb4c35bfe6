#pragma once

#include "framework/core/CStream.h"
#include "framework/core/Metadata.h"
#include "framework/core/SettingKeys.h"

namespace mp3 {

// The MP3 settings, in a document's metadata and, under `settingsKey`, in the settings store.
inline constexpr auto settingsKey = setting::mp3Settings;
inline constexpr auto encodingType = "ZVLameencodingtype";
inline constexpr auto vbrQuality = "ZVVbrquality";
inline constexpr auto lameQuality = "ZVLamequality";
inline constexpr auto jointStereo = "ZVJointstereo";
inline constexpr auto sampleRate = "ZVLamesamplerate";
inline constexpr auto tagVersion = "ZVTagversion";
inline constexpr auto hasArguments = "ZVHaslamearguments";
inline constexpr auto arguments = "ZVLamearguments";
inline constexpr auto onlyArguments = "ZVOnlylamearguments";

inline constexpr std::array settingKeys{meta::bitrate, encodingType,  vbrQuality,   lameQuality, jointStereo,
                                        tagVersion,    onlyArguments, hasArguments, arguments,   sampleRate};

/// The stored settings.
Metadata storedSettings();

/// Where a file's tags are.
struct TagLayout {
    /// Of the ID3v2 block at the start, header included; 0 without one. Never beyond the file's end.
    qint64 id3v2Bytes = 0;
    /// The ID3v2 header claims more bytes than the file holds, so where the sound begins is unknown.
    bool id3v2Overruns = false;
    bool hasId3v1 = false;
    qint64 fileBytes = 0;
};

/// The tags of both kinds, ID3v2 winning, with `tagVersion` and the file size.
Metadata readTags(const QString& path, TagLayout* layout = nullptr);

/// "id3v1", or "id3v2." and a minor version: what the metadata asks for, unless only ID3v2 can hold
/// its markers and artwork.
QString tagVersionFor(const Metadata& metadata);
/// The minor version of ID3v2 to write, or 0 for ID3v1 only.
int id3v2Version(const QString& tagVersion);

/// Puts `head` in place of the file's first `oldBytes` bytes, no more than it, moving what follows them.
void replaceHead(CStream& file, qint64 oldBytes, const QByteArray& head);

/// A whole ID3v1.1 block: texts cut to their fields, the track as a number, the genre by its number.
QByteArray id3v1Block(const Metadata& metadata);
/// Whether an ID3v1 block has a place for every tag of the metadata.
bool id3v1HoldsEveryTag(const Metadata& metadata);

} // namespace mp3
