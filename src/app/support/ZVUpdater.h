#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QNetworkReply;
class QTemporaryFile;
class QTimer;
class QWidget;

/// The answers that every completion of the updater gets.
namespace updateResult {
/// A newer version exists (a check), or it was downloaded and unpacked (a download).
constexpr int newVersion = 1;
constexpr int noNewVersion = 2;
constexpr int cancelled = 0;
/// The information holds "message", a sentence for the person.
constexpr int failure = -1;
/// A check or a download is running already.
constexpr int busy = -2;
} // namespace updateResult

/// Keeps the program up to date: checks the update information, downloads the signed archive of a
/// newer build, unpacks and checks it, puts it in place of the running copy and has the relauncher
/// start it once this program has ended. Only a released copy replaces itself. Main thread.
class ZVUpdater final : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const QVariantMap& info, int result)>;
    /// Answers true to cancel.
    using Progress = std::function<bool(const QString& text, float fraction)>;

    static ZVUpdater& sharedInstance();
    /// At the start: removes the relauncher's copy, and checks when the chosen interval has passed.
    static void loadPlug();

    void performPeriodicCheck();
    /// Checks, then offers what it found; `silent` keeps quiet when there is nothing new.
    void checkAndInstall(bool silent = false);
    void checkNow(Completion completion);
    bool isDownloading() const { return downloading_; }

    void askToProceed(const QVariantMap& info, QWidget* window, const Completion& completion);
    void presentError(const QVariantMap& info, QWidget* window = nullptr);

    /// Downloads with a task's progress, then asks whether to install now or at the end.
    void startDownload(const QVariantMap& info);
    /// The archive is checked against its signature before it is unpacked, and what it unpacks
    /// against the announcement; the completion's information then holds "path".
    void downloadWithInfo(const QVariantMap& info, Progress progress, Completion completion);
    void askToInstall(const QVariantMap& info, QWidget* window, const Completion& completion);

    void installAndTerminateNow(const QString& path, bool relaunch = true);
    void installAndTerminateLater(const QString& path);

    /// How the program ends after an update, and whose end the relauncher waits for.
    void setTerminator(std::function<void()> terminate) { terminate_ = std::move(terminate); }
    void terminateApplication() { terminate_(); }
    void setWaitedProcess(qint64 processId) { waitedProcess_ = processId; }
    /// What else every check asks: whether the manual has a new revision.
    void setRevisionCheck(std::function<void()> check) { revisionCheck_ = std::move(check); }

    /// The relauncher copied to the cache folder, or empty.
    QString duplicateUpdater();
    /// Puts the new copy where the running one is, the running one going to the Trash, and answers
    /// where it went; empty if it could not be placed anywhere, with everything as it was.
    QString replaceMyselfBy(const QString& path);
    bool launchUpdaterAt(const QString& path);
    void trashUpdater();

    /// "1.9MB / 6.7MB", and asks the progress whether to cancel.
    bool showProgress(qint64 received);

private:
    ZVUpdater();
    void downloadedVersionInfo(const QByteArray& data);
    /// Judges and unpacks the archive that the download wrote.
    void downloadedArchive(std::shared_ptr<QTemporaryFile> archive);
    /// `asked` is false when no server was asked, so that no check is recorded.
    void doneChecking(const QVariantMap& info, int result, bool asked = true);
    void saveDate();
    void setStatus(const QString& key);
    void applicationWillTerminate();
    QNetworkReply* fetch(const QUrl& address);

    QVariantMap parameters_;
    qint64 totalSize_ = 0;
    /// The size that the release announced, beyond which nothing more is taken; 0 when it named none.
    qint64 announcedSize_ = 0;
    bool checking_ = false;
    bool downloading_ = false;
    bool userCancelled_ = false;
    Progress progress_;
    Completion completion_;
    QPointer<QNetworkReply> session_;
    std::function<void()> terminate_;
    qint64 waitedProcess_ = 0;
    std::function<void()> revisionCheck_;
    bool installingAtEnd_ = false;
};
