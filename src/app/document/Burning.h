#pragma once

#include "framework/core/ZVMarker.h"

#include <QStringList>
#include <QVariantMap>

#include <vector>

// The layout of an audio CD made from one track: the markers become CD tracks, each written as a WAVE
// file of 44,100 Hz 16-bit stereo, and a table of contents with CD-Text that cdrdao burns.

namespace burnKey {
constexpr auto settings = "ZVBurningPrefs";
constexpr auto hasCDText = "hascdtext";
/// The pause before each track, in seconds.
constexpr auto gaps = "gaps";
/// 0: the marker's name is the title; 1: "performer: title"; 2: "title (performer)".
constexpr auto marker = "marker";
constexpr auto title = "title";
constexpr auto performer = "performer";
constexpr auto composer = "composer";
/// The media catalogue number: 13 digits.
constexpr auto mcn = "mcn";
} // namespace burnKey

constexpr int maximumCDTracks = 99;
constexpr int cdRate = 44100;
/// Frames of 44,100 Hz in one block of a CD, of which 75 make a second.
constexpr int framesPerBlock = 588;

struct CDTrack {
    QString name;
    Frame start = 0;
    Frame end = 0;
};

/// Each marker within the sound starts a track that runs to the next marker or the end; before the first
/// marker nothing is burned, a stretch after a marker without a name is left out, and the last one takes
/// the disc's title then. Without pauses the starts fall on whole blocks (of the sound's own rate). The
/// markers themselves are left as they are. Throws when there would be more than 99 tracks.
std::vector<CDTrack> prepareTracks(Markers markers, Frame length, double rate, const QVariantMap& settings);

/// The blocks that so many frames of the rate take on a CD, the last one filled up.
qint64 cdBlocks(Frame frames, double rate);
/// The blocks of the whole disc: the tracks and the pauses before them.
qint64 discBlocks(const std::vector<CDTrack>& tracks, double rate, const QVariantMap& settings);

struct CDText {
    QString performer;
    QString title;
};
/// What a marker's name says in the chosen way of naming.
CDText cdTextFor(const QString& name, int mode);

/// The table of contents for cdrdao, one WAVE file for each track.
QByteArray tableOfContents(const std::vector<CDTrack>& tracks, const QStringList& files,
                           const QVariantMap& settings);

/// "MM:SS:FF" of blocks; and back, -1 for a text that is none.
QString msf(qint64 blocks);
qint64 blocksOfMsf(const QString& text);

class ZVProcessing;
class ZVSoundDocument;

/// A drive that cdrdao found: its device and what it calls itself.
struct CDDrive {
    QString device;
    QString name;
};

/// The drives that `cdrdao scanbus` lists.
std::vector<CDDrive> cdDrives();
/// The blocks that the disc in the drive still takes (all of them for a rewritable one); throws without one.
qint64 cdCapacity(const QString& device);
/// The drives in cdrdao's words.
std::vector<CDDrive> parseDrives(const QString& output);
qint64 parseCapacity(const QString& diskInfo);

/// Writes each track of the document as a WAVE file of CD audio in the folder, filled up to whole blocks,
/// and the table of contents beside them; answers its path. The caller holds the access, on the task's
/// thread.
QString writeDiscLayout(const ZVSoundDocument& document, const std::vector<CDTrack>& tracks,
                        const QVariantMap& settings, const QString& folder, ZVProcessing& task);
/// Burns the layout in the drive, following cdrdao's progress.
void burnDisc(const QString& device, const QString& toc, ZVProcessing& task);
