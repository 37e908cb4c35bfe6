#pragma once

#include "framework/formats/ZVSoundFormat.h"

#include <mutex>

/// The registry of formats. Any thread. Look-ups go in the order of registration, and answer null when
/// they find nothing.
class ZVSoundFormatManager {
public:
    using Formats = std::vector<const ZVSoundFormat*>;

    static ZVSoundFormatManager& sharedInstance();

    void addFormat(std::unique_ptr<ZVSoundFormat> format);

    /// The readable format that the file's first bytes plainly name, or else the one its extension names.
    const ZVSoundFormat* formatForFile(const QString& path) const;
    /// The readable formats that the file's name or contents point to, the likeliest first.
    Formats readersForFile(const QString& path) const;
    const ZVSoundFormat* formatForExtension(const QString& extension) const;
    const ZVSoundFormat* formatForName(const QString& name) const;
    /// The writable format that the person last saved in.
    const ZVSoundFormat* defaultFormat() const;

    Formats allWritableFormats() const;
    /// The extensions of all readable formats.
    QStringList allFormatTypes() const;

    struct Opened {
        const ZVSoundFormat* format;
        SoundFile contents;
    };

    /// Finds a file's format and reads it, or throws an error that says why not.
    Opened readFile(const QString& path, ZVProcessing& task) const;

private:
    Formats formatsWhere(const std::function<bool(const ZVSoundFormat&)>& wanted) const;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ZVSoundFormat>> formats_;
};
