#include "app/recording/RecordCommands.h"

#include "app/document/ZVSoundDocument.h"
#include "app/recording/ZVSoundRecordController.h"
#include "framework/ui/CommandTable.h"

#include <QWidget>

void equipForRecording(QWidget& window, ZVSoundDocument& document)
{
    auto* controller = new ZVSoundRecordController(document, &window);
    const auto canRecord = [controller, &document] {
        return !controller->isActive() && document.currentTrack() != nullptr;
    };
    handleCommand(
        &window, command::recordSound, [controller] { controller->record(); }, canRecord);
    handleCommand(
        &window, command::recordSoundToTrack, [controller] { controller->recordToTrack(); }, canRecord);
}
