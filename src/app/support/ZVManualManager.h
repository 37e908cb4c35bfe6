#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QNetworkReply;
class ZVTaskController;

/// The manual: the newest fitting one from the manual information, installed with a record of its
/// version and revision in the data folder and opened in the desktop's viewer; or, while there is none
/// and no address to fetch one from, the manual that ships in the bundle. Main thread.
class ZVManualManager final : public QObject {
    Q_OBJECT

public:
    static ZVManualManager& sharedInstance();

    /// Opens the manual, offering to download it first when it is missing or older than needed.
    void showHelp() { showHelp(Opening::asked); }
    /// On the very first launch only: opens the manual some seconds later, while the context lives,
    /// saying nothing if the desktop has no viewer for it. True when it was scheduled.
    bool showHelpOnFirstLaunch(QObject* context);
    /// The best installed manual: "version", "revision" and "path"; empty when there is none.
    QVariantMap scanForManual() const;
    /// Offers a newer revision of the installed version, if the manual information has one.
    void checkForRevision();

    void installManual();
    void installManualCompleted(const QByteArray& data);
    void installRevisedManual(const QByteArray& data, const QVariantMap& current);
    /// Downloads the entry's PDF and installs it.
    void startDownload(const QVariantMap& entry);
    bool showProgress(qint64 received);
    /// Installs the PDF into the folder, with its record; false if it could not.
    bool installManualFrom(const QByteArray& pdf, const QString& folder);
    /// Whether the person asked for the manual, or it opens by itself, which must not end in an alert
    /// about the desktop that nobody asked for.
    enum class Opening { asked, unasked };
    void launchManualAt(const QString& path, Opening opening = Opening::asked);

    bool isDownloading() const { return downloading_; }
    /// What opens a manual; the desktop's viewer unless replaced.
    void setViewer(std::function<bool(const QString& path)> viewer) { viewer_ = std::move(viewer); }
    /// The folders searched, the first one winning ties; the last one is where manuals are installed.
    static QStringList manualFolders();
    static QString shippedManual();

private:
    ZVManualManager() = default;
    void showHelp(Opening opening);
    void scanForManualAt(const QString& folder, QVariantMap& current) const;
    void connectionDidFinishLoading(const QByteArray& data);
    QNetworkReply* fetch(const QUrl& address);

    qint64 totalSize_ = 0;
    QString downloadVersion_;
    QString downloadRevision_;
    bool downloading_ = false;
    std::shared_ptr<ZVTaskController> downloadController_;
    std::function<bool(const QString&)> viewer_;
};
