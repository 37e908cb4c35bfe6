#pragma once

// The interface for codecs that only turn a file into blocks of samples and back; `ZVGenericFormat` makes
// a format of one. Tags, markers and settings travel as metadata. Every step may throw, and after a failure
// or a cancel only the destructor runs.

#include "framework/core/CFile.h"
#include "framework/core/Metadata.h"
#include "platform/devices/DKStreamDescription.h"

#include <QStringList>

#include <memory>
#include <span>

/// One format of a plug.
struct CFormatDescriptor {
    /// Stored in the settings, so it never changes.
    QString name;
    /// For display.
    QString description;
    /// In lower case, without the point; the first is for saving.
    QStringList extensions;
};

/// Reads one file. Its steps are called in the order in which they stand.
class CSoundDecoder {
public:
    struct Block {
        /// Whole interleaved frames, valid until the next call; none at the end.
        std::span<const std::byte> frames;
        /// From 0 to 1.
        double progress = 0;
    };

    virtual ~CSoundDecoder() = default;

    /// Returns the layout of the blocks, which decides the sound's quality too.
    virtual DKStreamDescription StartReadTrack() = 0;
    virtual Block ReadBlock() = 0;
    /// Returns the file's tags and markers, and the settings that would save it alike.
    virtual Metadata FinishReadTrack() { return {}; }
    /// The channels that the file holds, where the blocks hold fewer (mixed from them); 0 otherwise.
    /// Known once the last block is read.
    virtual int FileChannels() const { return 0; }
    /// The frames that the file's header states, which a damaged file may hold fewer of; -1 when it
    /// states none.
    virtual Frame StatedFrames() const { return -1; }
};

/// Writes one file. Its steps are called in the order in which they stand.
class CSoundEncoder {
public:
    virtual ~CSoundEncoder() = default;

    /// The rate, channels and byte layout in which the blocks are wanted, given the sound's own.
    virtual DKStreamDescription blockFormat(const DKStreamDescription& sound) { return sound; }
    /// The depth to dither the blocks to, or 0.
    virtual int ditheringLevel() const { return 0; }

    /// The frames expected are -1 when unknown.
    virtual void StartSaveTrack(const DKStreamDescription& blocks, Frame approximateFrames) = 0;
    /// Whole interleaved frames, valid only during the call.
    virtual void SaveBlock(std::span<const std::byte> frames) = 0;
    /// Writes all that is left. The caller closes the file.
    virtual void FinishSaveTrack() = 0;
};

/// Makes the decoders and encoders of a family of formats, on any thread. The file and the metadata that
/// they are given outlive them.
class CFilePlug {
public:
    virtual ~CFilePlug() = default;

    virtual std::vector<CFormatDescriptor> GetFormats() const = 0;

    virtual std::unique_ptr<CSoundDecoder> CreateSoundDecoder(CFile& file) const = 0;

    /// A plug that saves overrides both.
    virtual bool DoSaveSound(const CFormatDescriptor&) const { return false; }
    virtual std::unique_ptr<CSoundEncoder> CreateSoundEncoder(CFile&, const CFormatDescriptor&,
                                                              const Metadata&) const
    {
        return nullptr;
    }
};
