#include "app/shell/ApplicationCommands.h"

#include "app/document/ZVDocumentController.h"
#include "app/recording/RecorderWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/JoinFiles.h"
#include "app/shell/Opening.h"
#include "app/shell/RawImport.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Bundle.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUrl>

namespace {

constexpr auto helpItemsKey = "ZVAdditionalHelpItems";
constexpr auto helpResourcesKey = "ZVAdditionalHelpResources";
// The fields of an entry of the help resources.
constexpr auto typeField = "ZVType";
constexpr auto nameField = "ZVName";
constexpr auto extensionField = "ZVExtension";
constexpr auto locationField = "ZVLocation";

void handleFileCommands()
{
    auto& documents = ZVDocumentController::sharedInstance();
    handleCommand(
        qApp, command::newDocument, [&] { documents.makeUntitledDocument(); },
        [&] { return documents.defaultType() != nullptr; });
    handleCommand(qApp, command::openDocument, runOpenPanel);
    handleCommand(qApp, command::importRawData, importRawData, [&] {
        const ZVDocumentType* type = documents.defaultType();
        return type && type->documentFromSource;
    });
    handleCommand(qApp, command::joinFiles, showJoinFiles);
    handleCommand(qApp, command::recordSoundToFile, showRecorderWindow);
    handleCommand(
        qApp, command::clearRecentDocuments, [&] { documents.clearRecentFiles(); },
        [&] { return !documents.recentFiles().isEmpty(); });
}

void handleToggle(const Command& command, const char* key)
{
    const auto isOn = [key] { return defaults().boolForKey(key, true); };
    handleCommand(
        qApp, command, [=] { defaults().setValue(key, !isOn()); },
        [=] { return CommandState().checkedIf(isOn()); });
}

void handleEnvelopeShowType(const Command& command, int type)
{
    handleCommand(
        qApp, command, [=] { defaults().setValue(setting::showEnvelope, type); },
        [=] { return CommandState().checkedIf(defaults().intForKey(setting::showEnvelope) == type); });
}

void handleWindowCommand(const Command& command, QWidget* (*target)(), void (*perform)(QWidget&))
{
    handleCommand(
        qApp, command, [=] { perform(*target()); }, [=] { return target() != nullptr; });
}

/// A palette only assists the front window, so it is that which closes.
QWidget* windowToClose()
{
    QWidget* active = QApplication::activeWindow();
    return active && active->windowType() != Qt::Tool ? active : frontWindow();
}

void handleWindowCommands()
{
    handleWindowCommand(command::closeWindow, windowToClose, [](QWidget& window) { window.close(); });
    handleWindowCommand(command::minimizeWindow, frontWindow,
                        [](QWidget& window) { window.showMinimized(); });
    handleWindowCommand(command::zoomWindow, frontWindow, [](QWidget& window) {
        window.setWindowState(window.windowState() ^ Qt::WindowMaximized);
    });
}

/// Otherwise choosing Cut while typing a name would cut the sound.
template <typename Field>
void handleTextCommands(Field* field)
{
    if (!field)
        return;
    const auto handleEdit = [field](const Command& command, std::function<void()> edit) {
        handleCommand(field, command, std::move(edit), [field] { return !field->isReadOnly(); });
    };
    handleEdit(command::undo, [field] { field->undo(); });
    handleEdit(command::redo, [field] { field->redo(); });
    handleEdit(command::cut, [field] { field->cut(); });
    handleEdit(command::paste, [field] { field->paste(); });
    handleEdit(command::clear, [field] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(field, &key);
    });
    handleCommand(field, command::copy, [field] { field->copy(); });
    handleCommand(field, command::selectAll, [field] { field->selectAll(); });
}

void additionalHelp(qsizetype index)
{
    const QVariantMap entry = defaults().value(helpResourcesKey).toList().value(index).toMap();
    const auto field = [&](const char* key) { return entry.value(key).toString(); };
    if (field(typeField) == "Resource")
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(resourcePath(field(nameField) + '.' + field(extensionField))));
    else if (field(typeField) == "URL")
        QDesktopServices::openUrl(QUrl(field(locationField)));
}

} // namespace

void handleApplicationCommands()
{
    handleCommand(qApp, command::about, showAboutWindow);
    handleFileCommands();
    handleToggle(command::toggleShowMarkers, setting::showMarkers);
    handleToggle(command::toggleShowVolume, setting::showVolumes);
    handleEnvelopeShowType(command::showNoEnvelope, 0);
    handleEnvelopeShowType(command::showVolumeEnvelope, 1);
    handleEnvelopeShowType(command::showPanningEnvelope, 2);
    handleWindowCommands();
    // Until a sound is in front, which plays and stops.
    handleCommand(
        qApp, command::togglePause, [] {},
        [] { return CommandState(false).titled(localized("Start / Stop Playback")); });

    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* focused) {
        handleTextCommands(qobject_cast<QLineEdit*>(focused));
        handleTextCommands(qobject_cast<QPlainTextEdit*>(focused));
    });
}

void makeHelpMenu(QMenu& menu)
{
    const QStringList titles = defaults().value(helpItemsKey).toStringList();
    for (qsizetype index = 0; index < titles.size(); ++index) {
        if (titles[index] == "--")
            menu.addSeparator();
        else
            menu.addAction(localized(titles[index]), [index] { additionalHelp(index); });
    }
}
