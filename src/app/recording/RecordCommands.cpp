#include "app/recording/RecordCommands.h"

#include "app/document/ZVSoundDocument.h"
#include "app/recording/ZVSoundRecordController.h"
#include "framework/ui/CommandTable.h"

#include <QGuiApplication>
#include <QWidget>

void equipForRecording(QWidget& window, ZVSoundDocument& document)
{
    auto* controller = new ZVSoundRecordController(document, &window);
    const auto canRecord = [controller, &document] {
        return !controller->isActive() && document.currentTrack() != nullptr;
    };
    // With Alt or Super held (a desktop may take Alt-clicks), the record button opens the standalone
    // recorder instead.
    handleCommand(
        &window, command::recordSound,
        [controller, &window] {
            if (QGuiApplication::keyboardModifiers() & (Qt::AltModifier | Qt::MetaModifier))
                performCommand(command::recordSoundToFile, &window);
            else
                controller->record();
        },
        canRecord);
    handleCommand(
        &window, command::recordSoundToTrack, [controller] { controller->recordToTrack(); }, canRecord);
}
