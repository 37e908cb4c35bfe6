// What a track or a selection dropped into a track does to the document.

#include "app/document/Dragging.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "platform/system/Threads.h"

ZVSoundSelection movedSelection(const ZVSoundSelection& source, Frame position, Frame movedLength)
{
    // Forward, the source's frames leave before the drop point: it lands that much earlier.
    const Frame start = position > source.end() ? position - source.length() : position;
    return {start, start + movedLength, source.mask()};
}

SwapOptions droppedSoundOptions(const ZVTrack& target, Frame length)
{
    SwapOptions options = target.standardOptions();
    options.marginBefore = std::min(options.marginBefore, length / 4);
    options.marginAfter = options.marginBefore;
    options.ownClip = true;
    return options;
}

void copyClip(ZVSoundDocument& document, const TrackPtr& source, const ZVSoundSelection& selection,
              const TrackPtr& target, Frame position, bool move)
{
    const QString name = localized(move ? "Move Selection" : "Copy Selection");
    const bool sameTrack = source == target;
    document.runTask(name, [=](ZVProcessing& task) {
        ClipboardContent content = source->copy(selection, task);
        task.throwIfCancelled();
        content.options.ownClip = true;
        const Frame length = content.withoutMargins().length();
        if (sameTrack) {
            TrackEdit edit(target, selection, task);
            if (move && position > selection.end()) {
                // Pasted first, so that the drop point stays where the person saw it.
                edit.paste(ZVSoundSelection::caret(position), content);
                edit.clear(selection);
            } else if (move) {
                edit.clear(selection);
                edit.paste(ZVSoundSelection::caret(position), content);
            } else {
                edit.paste(ZVSoundSelection::caret(position), content);
            }
            edit.select(move ? movedSelection(selection, position, length)
                             : ZVSoundSelection(position, position + length, selection.mask()));
            edit.commit(name);
            return;
        }
        std::vector<std::unique_ptr<TrackEdit>> edits;
        edits.push_back(std::make_unique<TrackEdit>(target, ZVSoundSelection::caret(position), task));
        edits.back()->paste(ZVSoundSelection::caret(position), content);
        if (move) {
            edits.push_back(std::make_unique<TrackEdit>(source, selection, task));
            edits.back()->clear(selection);
        }
        TrackEdit::commit(edits, name);
    });
}

void importTrack(ZVSoundDocument& document, const TrackPtr& source, const TrackPtr& target, Frame position,
                 std::function<void()> removeSource)
{
    const QString name = localized("Copy Track");
    // What the source holds now: its own document may go on editing it.
    const TrackPtr taken = source->snapshot();
    const ZVSoundQuality quality = target->sound().quality();
    document.runTask(name, [=, &document](ZVProcessing& task) {
        auto reader = ZVTrackVolumeReader::readTrack(*taken);
        reader->setApplyEffects(true);
        const SoundData sound = SoundData::fromSource(reader, quality, task);
        task.throwIfCancelled();
        // Its volume, panning and effects are in its samples now, so it comes with level envelopes.
        SwapOptions options = droppedSoundOptions(*target, sound.length());
        options.envelopes = Envelopes();
        TrackEdit edit(target, ZVSoundSelection::caret(position), task);
        edit.replace(ZVSoundSelection::caret(position), sound, options);
        inMain([&] {
            const UndoGroup step(&document.undoManager(), name);
            edit.commit(name);
            if (removeSource)
                removeSource();
        });
    });
}
