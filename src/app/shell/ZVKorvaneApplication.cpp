#include "app/shell/ZVKorvaneApplication.h"

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/preferences/ZVPreferenceController.h"
#include "app/recording/RecordCommands.h"
#include "app/recording/RecorderWindow.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/MainMenu.h"
#include "app/shell/Opening.h"
#include "app/shell/Plugs.h"
#include "app/shell/StartupSettings.h"
#include "app/support/MoveOffer.h"
#include "app/support/ZVCrashReporterController.h"
#include "app/support/ZVManualManager.h"
#include "app/support/ZVUpdater.h"
#include "app/views/WaveformRenderers.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/formats/ZVSoundFormatWriter.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/tasks/ZVTaskController.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVConcreteTaskController.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/codecs/Codecs.h"
#include "platform/system/ByteNames.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdlib>

namespace {

/// How long a quit on a signal may take before the program ends without it.
constexpr double signalledQuitSeconds = 3;

ZVDocumentController& documentController()
{
    return ZVDocumentController::sharedInstance();
}

/// Some launchers pass addresses.
QString pathForArgument(const QString& argument)
{
    return QFileInfo(argument.startsWith("file://") ? pathForAddress(QUrl(argument)) : argument)
        .absoluteFilePath();
}

/// In the background, since a volume may be slow to answer.
void cleanTempFiles()
{
    async([] {
        removeStandInsOfEndedProcesses();
        if (RecoveredWork found = CTempFile::CleanTempFiles())
            inMainAsync([found] { ZVKorvaneController::crashRecoveryMessage(found); });
    });
}

/// A developer's switch for scripts/bench, which times the start: with KORVANE_QUIT_WHEN_DRAWN in the
/// environment the program ends as soon as the first window it shows has been drawn and flushed to the
/// screen, without asking anything, so that the time to the drawn window is the lifetime of the process.
class QuitWhenDrawn final : public QObject {
public:
    static void watch(QMainWindow& window)
    {
        static const bool wanted = qEnvironmentVariableIsSet("KORVANE_QUIT_WHEN_DRAWN");
        if (wanted)
            window.installEventFilter(new QuitWhenDrawn(&window));
    }

private:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override
    {
        // After the whole paint of the window, its children's included.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                CTempFile::DestroyTempFiles();
                std::_Exit(0);
            });
        return false;
    }
};

/// Writes the sound as a WAVE file of float samples, which loses nothing, at the path that the folder
/// gives; a failed write leaves nothing behind.
bool writeForRecovery(const ReadableTrackPtr& track, const std::function<QString()>& path)
{
    const ZVSoundFormat* wave = ZVSoundFormatManager::sharedInstance().formatForName("WAVE");
    if (!wave)
        return false;
    const Metadata lossless{{meta::codecID, codec::linearPCM}, {meta::bitdepth, 32}};
    QString target;
    try {
        target = path();
        wave->writer()->writeTracks({track}, target, lossless, ZVProcessing::none());
        return true;
    } catch (const std::exception& error) {
        qCWarning(ZVLogger) << "Could not keep for recovery:" << target << error.what();
        if (!target.isEmpty())
            QFile::remove(target);
        return false;
    }
}

/// Each track of an edited document or of a take as a WAVE file beside the temporary files, or where
/// their disk has no room, in the fallback folder; the start after this one finds them there and offers
/// them to the person. No alert: the program is to end now. Answers the names of the tracks that could be
/// kept nowhere.
QStringList keepForRecovery(const Tracks& tracks, const QString& title)
{
    QStringList unkept;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        const QString name = tracks.size() == 1 ? title : QStringLiteral("%1 (%2)").arg(title).arg(index + 1);
        const ReadableTrackPtr track = tracks[index]->snapshot();
        if (!writeForRecovery(track, [&] { return pathForRecoveredSound(name); })
            && !writeForRecovery(track,
                                 [&] { return pathForRecoveredSound(name, recoveryFallbackFolder()); }))
            unkept << name;
    }
    return unkept;
}

/// Reads the system's list of fonts on a worker, since the first window's first line of text would
/// otherwise wait for it on the main thread; it takes some milliseconds, most of them in the kernel.
void prepareFonts()
{
    async([] { QFontMetrics(QGuiApplication::font()).height(); });
}

} // namespace

ZVKorvaneApplication::ZVKorvaneApplication()
{
    ZVKorvaneController::sharedInstance().setHost(this);
    installTaskDisplay();
    prepareGpuDrawing();
    prepareFonts();

    ZVSoundDocument::setWindowMaker([](ZVSoundDocument& document) {
        auto window = std::make_unique<ZVSoundWindowController>(document);
        equipForRecording(*window, document);
        return window;
    });
    ZVSoundDocument::registerDocumentType();
    handleApplicationCommands();
    handleCommand(qApp, command::quit, [this] { terminate(); });
    ZVPreferenceController::sharedInstance().addBuiltInPanels();
    handleCommand(qApp, command::showPreferences,
                  [] { ZVPreferenceController::sharedInstance().showWindow(); });
    buildMainMenu(mainMenu_);
    makeHelpMenu(*mainMenu_.menuForTag(MenuTag::Help));
    offerPendingCrashReport(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), this);

    equip(emptyWindow_);
    connect(&emptyWindow_, &EmptyWindow::closed, this, &ZVKorvaneApplication::terminateIfIdle,
            Qt::QueuedConnection);
    connect(&documentController(), &ZVDocumentController::documentAdded, this, &ZVKorvaneApplication::watch);
    connect(qApp, &QApplication::commitDataRequest, this, &ZVKorvaneApplication::holdUpLogout);
    connect(&endingSignals_, &EndingSignals::received, this, &ZVKorvaneApplication::endOnSignal);

    loadPlugins();
    ZVUpdater::sharedInstance().setTerminator([this] { terminate(); });
    ZVUpdater::sharedInstance().setRevisionCheck(
        [] { ZVManualManager::sharedInstance().checkForRevision(); });
    handleCommand(qApp, command::showHelp, [] { ZVManualManager::sharedInstance().showHelp(); });
    handleCommand(qApp, command::checkForUpdates, [] { ZVUpdater::sharedInstance().checkAndInstall(); });
    ZVUpdater::loadPlug();
    inMainAfter(1.0, this, OfferMoveToApplicationsFolder);
    ZVManualManager::sharedInstance().showHelpOnFirstLaunch(this);
}

ZVKorvaneApplication::~ZVKorvaneApplication()
{
    ZVKorvaneController::sharedInstance().setHost(nullptr);
    ZVErrorPresenter::allowModalWaits();
}

void ZVKorvaneApplication::launch(const QStringList& arguments)
{
    cleanTempFiles();
    inMainAfter(0, this, [=, this] {
        outerLoopLevel_ = QThread::currentThread()->loopLevel();
        for (const QString& argument : arguments)
            guarded([&] { openPaths({pathForArgument(argument)}); });
        startUntitledIfIdle();
    });
}

void ZVKorvaneApplication::watch(ZVDocument* document)
{
    const auto equipWindow = [=, this] {
        if (QMainWindow* window = document->mainWindow()) {
            equip(*window);
            emptyWindow_.hide();
        }
    };
    equipWindow();
    connect(document, &ZVDocument::mainWindowChanged, this, equipWindow);

    connect(document, &ZVDocument::closed, this, [=, this] {
        // One that never had a window could not be read, and the person has not asked to leave.
        const bool wasShown = document->mainWindow() != nullptr;
        inMainAfter(0, this, [=, this] { wasShown ? terminateIfIdle() : startEmptyIfIdle(); });
    });
}

void ZVKorvaneApplication::equip(QMainWindow& window)
{
    mainMenu_.attachTo(window);
    openDropsOn(window);
    QuitWhenDrawn::watch(window);
}

void ZVKorvaneApplication::startUntitledIfIdle()
{
    if (terminating_ || !documentController().documents().empty())
        return;
    if (defaults().intForKey(setting::noUntitledSound) != 0
        || !documentController().makeUntitledDocument({}, true))
        emptyWindow_.show();
}

void ZVKorvaneApplication::startEmptyIfIdle()
{
    if (terminating_ || !documentController().documents().empty())
        return;
    emptyWindow_.show();
}

void ZVKorvaneApplication::terminateIfIdle()
{
    if (documentController().documents().empty())
        terminate();
}

void ZVKorvaneApplication::holdUpLogout(QSessionManager& session)
{
    defaults().synchronize();
    if (holdsUnsavedWork() && session.allowsInteraction()) {
        session.cancel();
        terminate();
    }
}

void ZVKorvaneApplication::terminate()
{
    if (std::exchange(terminating_, true))
        return;
    // A take in the recorder is asked about as a document is, and keeping it keeps the program.
    if (!closeRecorderWindows()) {
        terminating_ = false;
        return;
    }
    documentController().closeAllDocuments([this](bool allClosed) {
        terminating_ = allClosed;
        if (allClosed)
            inMainAfter(0, this, [this] { finishTerminating(); });
    });
}

void ZVKorvaneApplication::finishTerminating()
{
    emptyWindow_.hide();
    // A worker may be waiting for a person's answer in a modal loop below this call; its answer is the
    // one Escape gives, and that loop ends only once this call has returned, so the work is not waited
    // for here.
    ZVErrorPresenter::endModalWaits();
    ZVTaskController::cancelAll();
    afterAsyncWork(this, [this] {
        // A task that was all but done may have opened one more.
        if (!documentController().documents().empty()) {
            ZVErrorPresenter::allowModalWaits();
            terminating_ = false;
            return terminate();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        afterAsyncWork(this, [this] {
            defaults().synchronize();
            emit terminated();
        });
    });
}

void ZVKorvaneApplication::terminateOutsideModalLoops()
{
    // A modal loop that has been told to end ends only once the call that told it has returned, and closing
    // a document within it may wait for a worker that waits for that loop.
    if (outerLoopLevel_ && QThread::currentThread()->loopLevel() > *outerLoopLevel_)
        return inMainAfter(0.005, this, [this] { terminateOutsideModalLoops(); });
    terminate();
}

void ZVKorvaneApplication::endOnSignal(int number)
{
    const bool unsaved = holdsUnsavedWork();
    // With nothing to lose this is Quit, which then asks nothing and waits for no one. Should something
    // still hold it after a while, or a second signal come, the program ends at once.
    if (!unsaved && !std::exchange(signalled_, true)) {
        ZVErrorPresenter::endModalWaits();
        inMainAfter(signalledQuitSeconds, this, [this, number] { endOnSignal(number); });
        return terminateOutsideModalLoops();
    }

    // The writing below may serve events, and with them a further signal.
    if (std::exchange(keepingForRecovery_, true))
        return;
    // Unless something could be kept nowhere whole, the next start needs no pieces.
    if (!keepUnsavedWork())
        CTempFile::DestroyTempFiles();
    // Ended by the signal, as the sender expects, and without the exit's cleaning, so that the temporary
    // files stay for the recovery too.
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}

bool ZVKorvaneApplication::holdsUnsavedWork()
{
    return std::ranges::any_of(documentController().documents(),
                               [](const ZVDocument* document) {
                                   return document->isDocumentEdited() || document->holdsRunningTake();
                               })
           || recorderHoldsUnsavedTake();
}

bool ZVKorvaneApplication::keepUnsavedWork()
{
    if (!holdsUnsavedWork())
        return false;
    ZVTaskController::cancelAll();
    QStringList unkept;
    for (ZVDocument* document : documentController().documents()) {
        auto* sound = qobject_cast<ZVSoundDocument*>(document);
        if (!sound)
            continue;
        if (document->isDocumentEdited())
            unkept += keepForRecovery(sound->tracks(), QFileInfo(document->displayName()).completeBaseName());
        // A take that is still recording into the document is not in its tracks yet.
        if (const Tracks take = sound->stopRunningTake(); !take.empty())
            unkept += keepForRecovery(take, localized("Recording"));
    }
    for (const Tracks& take : unsavedTakes())
        unkept += keepForRecovery(take, localized("Recording"));
    if (!unkept.isEmpty())
        noteUnkeptWork(unkept);
    defaults().synchronize();
    // What was kept whole needs no pieces beside it; what was not may be found in them.
    return !unkept.isEmpty();
}

std::shared_ptr<ZVTrack> ZVKorvaneApplication::frontTrack() const
{
    const auto* front = qobject_cast<ZVSoundDocument*>(documentController().currentDocument());
    // The effects wait while the file is written or read again, as the document's own commands do.
    return front && !front->isSavingNow() ? front->currentTrack() : nullptr;
}

ZVPlaying* ZVKorvaneApplication::frontPlayer() const
{
    auto* front = qobject_cast<ZVSoundDocument*>(documentController().currentDocument());
    return front ? &front->player() : nullptr;
}

void ZVKorvaneApplication::createMenuItem(MenuPlace place, const Command& command)
{
    mainMenu_.createMenuItem(place, command);
}

QMenu* ZVKorvaneApplication::createSubmenu(MenuPlace place, const QString& title)
{
    return mainMenu_.createSubmenu(place, title);
}
