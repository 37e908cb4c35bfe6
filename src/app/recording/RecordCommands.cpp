#include "app/recording/RecordCommands.h"

#include "app/document/ZVSoundDocument.h"
#include "app/recording/ZVSoundRecordController.h"
#include "app/widgets/ZVPopUpButton.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/UserDefaults.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace {

constexpr auto recordTypeKey = "ZVRecordType";

const Command& commandFor(RecordKind kind)
{
    switch (kind) {
    case RecordKind::NewTrack: return command::recordSoundToTrack;
    case RecordKind::NewFile: return command::recordSoundToFile;
    case RecordKind::Selection: break;
    }
    return command::recordSound;
}

/// Clicked, it records as chosen last; held, it offers the kinds, the one chosen last ticked.
void addRecordButton(ZVSoundWindowController& window)
{
    auto* button = new ZVPopUpButton(window.transportBar());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(localized("Record sound"));
    button->setAccessibleName(localized("Record sound"));
    // The recording commands say when there is something to record into.
    QAction* state = createCommandAction(command::recordSound, button);
    const auto follow = [button, state] {
        button->setIcon(state->icon());
        button->setEnabled(state->isEnabled());
    };
    follow();
    QObject::connect(state, &QAction::changed, button, follow);
    QObject::connect(button, &ZVPopUpButton::action, button,
                     [&window] { performCommand(commandFor(recordKindFor(0)), &window); });

    auto* kinds = new QMenu(button);
    auto* group = new QActionGroup(kinds);
    for (const RecordKind kind : {RecordKind::Selection, RecordKind::NewTrack, RecordKind::NewFile}) {
        QAction* item = kinds->addAction(localized(commandFor(kind).title));
        item->setCheckable(true);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, button,
                         [&window, kind] { performCommand(commandFor(recordKindFor(int(kind))), &window); });
        QObject::connect(kinds, &QMenu::aboutToShow, item, [&window, item, kind] {
            item->setChecked(recordKindFor(0) == kind);
            item->setEnabled(validateCommand(commandFor(kind), &window).enabled);
        });
    }
    button->setPopUpMenu(kinds);
    // After play, as a touch bar would have it.
    const QList<QAction*> items = window.transportBar()->actions();
    window.transportBar()->insertWidget(items.value(1), button);
}

} // namespace

RecordKind recordKindFor(int choice)
{
    if (choice >= 1)
        defaults().setValue(recordTypeKey, choice & 0x7fff);
    const int kind = choice >= 1 ? choice & 0x7fff : defaults().intForKey(recordTypeKey);
    return kind == int(RecordKind::NewTrack) || kind == int(RecordKind::NewFile) ? RecordKind(kind)
                                                                                 : RecordKind::Selection;
}

void equipForRecording(QWidget& window, ZVSoundDocument& document)
{
    auto* controller = new ZVSoundRecordController(document, &window);
    const auto canRecord = [controller, &document] {
        // A take lands in the sound, which a save holds until it has written it.
        return !controller->isActive() && document.currentTrack() != nullptr && !document.isSavingNow();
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
    if (auto* soundWindow = qobject_cast<ZVSoundWindowController*>(&window))
        addRecordButton(*soundWindow);
}
