#include "app/preferences/ZVPreferenceController.h"

#include "app/preferences/AdvancedPrefsPanel.h"
#include "app/preferences/ColorPrefsPanel.h"
#include "app/preferences/GeneralPrefsPanel.h"
#include "app/preferences/SoundPrefsPanel.h"
#include "app/preferences/TempFilesPrefsPanel.h"
#include "app/preferences/UnitsPrefsPanel.h"
#include "app/preferences/UpdatesPrefsPanel.h"
#include "app/widgets/QWPrefPaneIconView.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/Commands.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QMenu>
#include <QRect>

namespace {

QString rectString(const QRect& frame)
{
    return QString("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

QRect rectFromString(const QString& text)
{
    QStringList parts = QString(text).remove('{').remove('}').split(',');
    if (parts.size() != 4)
        return {};
    return QRect(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
                 parts[3].trimmed().toInt());
}

} // namespace

ZVPreferenceController& ZVPreferenceController::sharedInstance()
{
    // Never destroyed by the exit handlers: a program that the display server left calls exit() from
    // inside the event loop, and destroying the window there crashed.
    static auto* controller = new ZVPreferenceController;
    return *controller;
}

ZVPreferenceController::ZVPreferenceController()
{
    // The panes' widgets must go while there still is an application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
        if (window_ && window_->isVisible())
            window_->close();
    });
    // Even without an event loop, as in the tests.
    qAddPostRoutine([] {
        sharedInstance().window_.reset();
        sharedInstance().panels_.clear();
    });
}

void ZVPreferenceController::addBuiltInPanels()
{
    addPanel(std::make_unique<ZVGeneralPrefsPanel>());
    addPanel(std::make_unique<ZVSoundPrefsPanel>());
    addPanel(std::make_unique<ZVColorPrefsPanel>());
    addPanel(std::make_unique<ZVUnitsPrefsPanel>());
    addPanel(std::make_unique<ZVAdvancedPrefsPanel>());
    addPanel(std::make_unique<ZVUpdatesPrefsPanel>());
    addPanel(std::make_unique<ZVTempFilesPrefsPanel>());
}

void ZVPreferenceController::addPanel(std::unique_ptr<ZVBasicPrefsPanel> panel)
{
    panels_.push_back(std::move(panel));
}

void ZVPreferenceController::build()
{
    window_ = std::make_unique<QWPreferenceWindowController>(autosaveName);
    window_->setObjectName("preferences");
    for (const auto& panel : panels_)
        window_->addPane(panel.get(), panel->identifier());
    QObject::connect(window_.get(), &QWPreferenceWindowController::closing, window_.get(),
                     [this] { windowWillClose(); });
    window_->setSortByCategory(true);
    // Placed before it is shown: once shown, a move before the desktop has framed the window would put
    // its inside where its frame belongs.
    if (const QRect frame = rectFromString(defaults().stringForKey(frameKey)); frame.isValid()) {
        window_->move(frame.topLeft());
        window_->resize(frame.size());
    }
    // Showing selects the first pane in the toolbar; the one last shown takes over from it.
    window_->show();
    offerIconGrid();
    if (const QString last = defaults().stringForKey(selectedPaneKey); !last.isEmpty())
        window_->selectPaneWithIdentifier(last, false);
}

/// The grid of every pane's icon is reached from the window's context menu.
void ZVPreferenceController::offerIconGrid()
{
    QWPreferenceWindowController* window = window_.get();
    handleCommand(window, command::showAllPreferencesByCategory, [this] { sortByCategory(); });
    handleCommand(window, command::showAllPreferencesAlphabetically, [this] { sortByAlphabet(); });
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QWidget::customContextMenuRequested, window, [window](const QPoint& where) {
        QMenu menu(window);
        addCommand(&menu, command::showAllPreferencesByCategory, window);
        addCommand(&menu, command::showAllPreferencesAlphabetically, window);
        menu.exec(window->mapToGlobal(where));
    });
}

void ZVPreferenceController::showWindow()
{
    if (!window_)
        build();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ZVPreferenceController::sortByAlphabet()
{
    showWindow();
    window_->setSortByCategory(false);
    window_->selectIconViewPane();
}

void ZVPreferenceController::sortByCategory()
{
    showWindow();
    window_->setSortByCategory(true);
    window_->selectIconViewPane();
}

void ZVPreferenceController::windowWillClose()
{
    defaults().setValue(frameKey, rectString(QRect(window_->pos(), window_->size())));
    if (const QString active = window_->activeIdentifier(); !active.isEmpty())
        defaults().setValue(selectedPaneKey, active);
    else
        defaults().remove(selectedPaneKey);
}
