#pragma once

#include "framework/ui/ZVGenericModalController.h"

#include <QUrl>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

/// What the person sends about a crash.
struct CrashReport {
    QString notes;
    QString crashlog;
    QString name;
    QString email;
};

/// The form that carries a report: its fields and the body that is posted.
struct CrashReportForm {
    QString headers;
    QString data;
    QString subject;
    QString hash;
    QByteArray body;
};

/// Offers the log of a crash of the program, once, and sends it with the person's description when
/// they agree. The log shown is the log sent. Main thread.
class ZVCrashReporterController final : public ZVGenericModalController {
    Q_OBJECT

public:
    /// The extended attribute that marks a log as offered.
    static constexpr auto touchedLogAttribute = "user.com.Brindlecor.touchedLog";

    /// The newest log of the application from the last 24 hours that was not offered yet, now marked.
    static std::optional<QString> getCrashReportFor(const QString& applicationName);
    static std::optional<QString> gatherCrashLogForApplication(const QString& applicationName,
                                                               const QString& folder);
    static QString currentArchitecture();

    /// Asks whether to send the log, and if so shows it with room for a description.
    static void prepareReportForApplication(const QString& applicationName, const QString& log);

    ZVCrashReporterController(QString applicationName, QString log);

    void ok() override;
    /// Posts the report to the crash-report address; thanks the person once the server has taken it.
    void userDidSubmitCrashReport(const CrashReport& report);

private:
    void fillOutUserCredentials();

    QString applicationName_;
    QString log_;
    QPlainTextEdit* descriptionTextView_;
    QPlainTextEdit* crashLogTextView_;
    QLineEdit* nameField_;
    QLineEdit* emailField_;
};

/// At the start: when a crash report address is set and a new log is there, offers it half a second later.
void offerPendingCrashReport(const QString& applicationName, QObject* context);

CrashReportForm crashReportForm(const CrashReport& report, const QString& applicationName, const QString& log,
                                const QString& uploadKey, const QString& mailbox);
/// Percent-encodes all but the characters that a query may hold, less ? = & and +.
QString urlEncodeValue(const QString& text);
/// 32 lower-case hexadecimal digits of the text's MD5 digest.
QString hashForString(const QString& text);
