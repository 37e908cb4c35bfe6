#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

/// What the bundle says of itself and where its services live: the addresses of the update and manual
/// information and of crash reports, and the key that updates must be signed with. They come from the
/// bundle's Info.plist, whose build settings leave them empty; while one is empty, its service sends
/// and fetches nothing. Read on the main thread, or after it has set them up.
struct SupportServices {
    /// The folder "KorvaneVell.app" that the program runs from.
    QString bundleFolder;
    QString identifier;
    QString shortVersion;
    /// The build number, which is what updates compare.
    QString bundleVersion;
    QString requiredManualVersion;

    QUrl updatesURL;
    QUrl manualsURL;
    QUrl crashReportURL;
    QString crashReportMailbox;
    /// An Ed25519 public key of 32 bytes, or empty.
    QByteArray updatePublicKey;

    /// The bundle's own, until `setCurrent`.
    static const SupportServices& current();
    static void setCurrent(SupportServices services);
};

/// Whether something may be downloaded from there, or sent there: over https, or to this machine.
bool isSafeDownloadAddress(const QUrl& address);
/// Whether a page may be opened in the browser: http or https.
bool isWebPageAddress(const QUrl& address);

class QNetworkAccessManager;
class QNetworkReply;

/// The one network access of the support services. Main thread.
QNetworkAccessManager& supportNetwork();
/// Whether the reply brought what was asked for: no failure, and a status of success.
bool replySucceeded(QNetworkReply& reply);

/// "1.9MB" or "500kB", as downloads count their progress.
QString downloadSizeText(qint64 bytes);
