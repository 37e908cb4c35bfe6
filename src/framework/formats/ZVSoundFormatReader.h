#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVTrack.h"

class ZVSoundFormat;

/// What a file holds. There is at least one track, even if it is empty.
struct SoundFile {
    Tracks tracks;
    Metadata metadata;
    /// The channels that the file holds, where the reader knows them, which its tracks may keep fewer of
    /// (having mixed them); 0 when the tracks tell.
    int fileChannels = 0;
    /// Where the file ends before the length that its header states, that length in frames; -1 where it
    /// holds all it states, or states nothing.
    Frame statedFrames = -1;
};

/// The frames that a header states, when the tracks hold fewer; else -1.
Frame statedBeyond(Frame stated, const Tracks& tracks);

/// Reads one file, on any thread.
class ZVSoundFormatReader {
public:
    explicit ZVSoundFormatReader(const ZVSoundFormat& format)
        : format_(format)
    {
    }
    virtual ~ZVSoundFormatReader() = default;

    const ZVSoundFormat& format() const { return format_; }

    /// The whole sound or an exception, never a part of it. Nothing refers to the file's samples
    /// afterwards, so it may be replaced or removed.
    virtual SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) = 0;

private:
    const ZVSoundFormat& format_;
};
