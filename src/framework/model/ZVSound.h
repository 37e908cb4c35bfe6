#pragma once

#include "framework/model/ReadableSound.h"
#include "framework/model/ZVSoundSelection.h"

#include <QObject>

#include <mutex>
#include <optional>

class ZVSound;
using SoundPtr = std::shared_ptr<ZVSound>;

/// Samples that change over time, with a selection. Nothing here is undoable: a sound in a document is
/// edited through its track.
///
/// Any thread may make, read, write and let go of a sound, with one writer at a time. Connect to its
/// signals with a context object, so that they arrive on that object's thread.
class ZVSound final : public QObject, public ReadableSound {
    Q_OBJECT

public:
    explicit ZVSound(SoundData data);

    static SoundPtr soundWithData(SoundData data) { return std::make_shared<ZVSound>(std::move(data)); }
    /// Empty, or that many frames of silence.
    static SoundPtr soundWithQuality(const ZVSoundQuality& quality, Frame length = 0)
    {
        return soundWithData(SoundData(quality, length));
    }
    static SoundPtr soundFromSource(SourcePtr source, const ZVSoundQuality& quality,
                                    ZVProcessing& task = ZVProcessing::none())
    {
        return soundWithData(SoundData::fromSource(std::move(source), quality, task));
    }

    SoundData data() const override
    {
        const std::scoped_lock lock(mutex_);
        return data_;
    }
    /// Changes both before either is announced.
    void setData(SoundData data, const ZVSoundSelection& selection);
    void setData(SoundData data);

    /// Leaves the samples as they are, so they play faster or slower.
    void setRate(float rate);
    void setLength(Frame length);

    /// Overwrites or extends the sound with whole frames in its quality, and returns how many: none if
    /// the position lies before 0 or beyond the end.
    Frame writeData(std::span<const std::byte> frames, Frame position);
    /// Exchanges the selected frames with the whole of another sound of the same quality.
    void swapWith(ZVSound& other);

    ZVSoundSelection selection() const;
    /// A range is cut to the sound; a caret may lie outside it.
    void setSelection(const ZVSoundSelection& selection);
    void selectAll() { setSelection({0, length()}); }
    /// The quality with only as many channels as are selected.
    ZVSoundQuality qualityForSelection() const;

signals:
    void changed();
    void selectionChanged();

private:
    void store(SoundData data, std::optional<ZVSoundSelection> selection);

    mutable std::mutex mutex_;
    SoundData data_;
    ZVSoundSelection selection_;
};
