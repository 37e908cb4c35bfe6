#pragma once

#include "app/shell/EmptyWindow.h"
#include "app/shell/EndingSignals.h"
#include "app/shell/MenuBar.h"
#include "app/shell/MenuTypeAhead.h"

#include <optional>

class QSessionManager;
class ZVDocument;

/// Wires the program together and sees it from its start to its end. There is one. Main thread.
class ZVKorvaneApplication final : public QObject, public ApplicationHost {
    Q_OBJECT

public:
    /// Builds the menus and loads the plugs.
    ZVKorvaneApplication();
    ~ZVKorvaneApplication() override;

    /// Opens the files and folders of the command line, or else makes the empty start.
    void launch(const QStringList& arguments);

    /// Closes all documents, each with its question, and ends the program unless one stays open.
    void terminate();

    std::shared_ptr<ZVTrack> frontTrack() const override;
    ZVPlaying* frontPlayer() const override;
    void createMenuItem(MenuPlace place, const Command& command) override;
    QMenu* createSubmenu(MenuPlace place, const QString& title) override;

    /// Writes each edited sound and unsaved take, a take still recording into a document too, where the
    /// next start offers it for recovery, and says whether some could be kept nowhere, in which case the
    /// temporary files must stay too. For an ending without a quit.
    bool keepUnsavedWork();
    /// An edited document, a take recording into one, or a take in a recorder.
    static bool holdsUnsavedWork();

signals:
    /// All work has ended and the settings are on disk.
    void terminated();

private:
    void watch(ZVDocument* document);
    void equip(QMainWindow& window);
    /// At the start, with nothing to open.
    void startUntitledIfIdle();
    /// When a file could not be read, and nothing else is open.
    void startEmptyIfIdle();
    void terminateIfIdle();
    void holdUpLogout(QSessionManager& session);
    void finishTerminating();
    /// Terminates once no more event loops run than when the program served its first event, that is once
    /// the modal loops that were told to end have ended.
    void terminateOutsideModalLoops();
    /// SIGTERM and its kind: the program ends without a question, and what is unsaved stays for the
    /// next start to recover.
    void endOnSignal(int number);

    MenuBar mainMenu_;
    MenuTypeAhead typeAhead_;
    EmptyWindow emptyWindow_;
    bool terminating_ = false;
    EndingSignals endingSignals_;
    bool signalled_ = false;
    bool keepingForRecovery_ = false;
    /// How many event loops run when the program serves its first event.
    std::optional<int> outerLoopLevel_;
};
