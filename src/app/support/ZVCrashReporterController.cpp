#include "app/support/ZVCrashReporterController.h"

#include "app/support/CrashHandler.h"
#include "app/support/SupportServices.h"
#include "framework/core/Strings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>

#include <pwd.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr auto uploadKeySetting = "ZVCrashReportKey";
constexpr auto boundary = "Brindlecor_716XUAYT736";
constexpr auto separatorLine = "**********";

ssize_t markSize(const QString& path)
{
    return ::getxattr(QFile::encodeName(path).constData(), ZVCrashReporterController::touchedLogAttribute,
                      nullptr, 0);
}

QString partHeader(const QString& fileName = {})
{
    if (fileName.isEmpty())
        return formatText("--%@\nContent-Transfer-Encoding: quoted-printable\nContent-Type: text/plain; "
                          "charset=utf-8\n",
                          {boundary});
    return formatText("--%@\nContent-Disposition: attachment;\n\tfilename=\"%@\"\nContent-Transfer-Encoding: "
                      "base64\nContent-Type: application/octet-stream;\n\tx-unix-mode=0666;\n\tname=\"%@\"\n",
                      {boundary, fileName, fileName});
}

QString base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QStringList lines;
    for (qsizetype start = 0; start < encoded.size(); start += 64)
        lines.append(QString::fromLatin1(encoded.mid(start, 64)));
    return lines.join("\r\n");
}

/// The account's full name, else its login.
QString accountName()
{
    if (const passwd* account = ::getpwuid(::getuid())) {
        const QString full = QString::fromLocal8Bit(account->pw_gecos).section(',', 0, 0).trimmed();
        return full.isEmpty() ? QString::fromLocal8Bit(account->pw_name) : full;
    }
    return qEnvironmentVariable("USER");
}

} // namespace

std::optional<QString> ZVCrashReporterController::getCrashReportFor(const QString& applicationName)
{
    return gatherCrashLogForApplication(applicationName, crashLogFolder());
}

std::optional<QString> ZVCrashReporterController::gatherCrashLogForApplication(const QString& applicationName,
                                                                               const QString& folder)
{
    if (applicationName.isEmpty())
        return {};
    QDateTime threshold = QDateTime::currentDateTimeUtc().addSecs(-86400);
    QString candidate;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!files.fileName().startsWith(applicationName))
            continue;
        const QDateTime modified = files.fileInfo().lastModified().toUTC();
        if (modified > threshold && markSize(path) <= 0) {
            candidate = path;
            threshold = modified;
        }
    }
    if (candidate.isEmpty() || !QFileInfo::exists(candidate))
        return {};

    // Before anything else, so that no log is offered twice whatever happens next.
    ::setxattr(QFile::encodeName(candidate).constData(), touchedLogAttribute, "true", 4, 0);

    QFile file(candidate);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = decoder.decode(file.readAll());
    if (!file.isOpen() || decoder.hasError()) {
        qCInfo(ZVLogger).noquote() << formatText("Could not load crashlog: %@", {candidate});
        return {};
    }
    const qsizetype cut = text.lastIndexOf(separatorLine);
    if (cut < 0)
        return text;
    text = text.mid(cut + qsizetype(std::strlen(separatorLine)));
    const qsizetype date = text.indexOf("Date/Time:");
    if (date >= 0)
        text =
            formatText("%@Architecture:   %@\n%@", {text.left(date), currentArchitecture(), text.mid(date)});
    return text;
}

QString ZVCrashReporterController::currentArchitecture()
{
    utsname system{};
    if (::uname(&system) != 0)
        return "unknown";
    const QString machine = QString::fromLatin1(system.machine);
    if (machine == "x86_64")
        return "i386_64";
    if (machine.size() == 4 && machine.startsWith('i') && machine.endsWith("86"))
        return "i386";
    return "unknown";
}

void ZVCrashReporterController::prepareReportForApplication(const QString& applicationName,
                                                            const QString& log)
{
    const AlertButton answer = ZVErrorPresenter::showInfo({
        .mainMessage = localized("Unexpectedly quit"),
        .secondaryMessage = localized("Crash explanation"),
        .mainButton = localized("Submit"),
        .secondaryButton = localized("Cancel"),
    });
    if (answer != AlertButton::Main)
        return;
    ZVCrashReporterController dialog(applicationName, log);
    dialog.runModal();
}

ZVCrashReporterController::ZVCrashReporterController(QString applicationName, QString log)
    : ZVGenericModalController("Crash Report")
    , applicationName_(std::move(applicationName))
    , log_(std::move(log))
    , descriptionTextView_(new QPlainTextEdit)
    , crashLogTextView_(new QPlainTextEdit)
    , nameField_(new QLineEdit)
    , emailField_(new QLineEdit)
{
    auto* heading = new QLabel(localized("What were you doing when Korvane Tarn quit?"));
    heading->setBuddy(descriptionTextView_);
    content().addWidget(heading);
    descriptionTextView_->setAccessibleName(heading->text());
    descriptionTextView_->setTabChangesFocus(true);
    content().addWidget(descriptionTextView_, 1);

    auto* logLabel = new QLabel(localized("This is sent with it:"));
    logLabel->setBuddy(crashLogTextView_);
    content().addWidget(logLabel);
    crashLogTextView_->setAccessibleName(logLabel->text());
    crashLogTextView_->setReadOnly(true);
    crashLogTextView_->setTabChangesFocus(true);
    crashLogTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    crashLogTextView_->setPlainText(log_);
    content().addWidget(crashLogTextView_, 2);

    auto* form = new QFormLayout;
    form->addRow(localized("Name:"), nameField_);
    form->addRow(localized("E-mail:"), emailField_);
    nameField_->setAccessibleName(localized("Name"));
    emailField_->setAccessibleName(localized("E-mail"));
    content().addLayout(form);

    okButton()->setText(localized("Submit"));
    resize(620, 560);
    fillOutUserCredentials();
}

void ZVCrashReporterController::fillOutUserCredentials()
{
    nameField_->setText(accountName());
}

void ZVCrashReporterController::ok()
{
    userDidSubmitCrashReport({
        .notes = descriptionTextView_->toPlainText(),
        .crashlog = crashLogTextView_->toPlainText(),
        .name = nameField_->text(),
        .email = emailField_->text(),
    });
    ZVGenericModalController::ok();
}

void ZVCrashReporterController::userDidSubmitCrashReport(const CrashReport& report)
{
    const QUrl address = SupportServices::current().crashReportURL;
    // The report names the person and their address, which never travel in the clear.
    if (!isSafeDownloadAddress(address))
        return;
    const CrashReportForm form =
        crashReportForm(report, applicationName_, log_, defaults().stringForKey(uploadKeySetting),
                        SupportServices::current().crashReportMailbox);
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setHeader(QNetworkRequest::ContentLengthHeader, form.body.size());
    QNetworkReply* reply = supportNetwork().post(request, form.body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        reply->deleteLater();
        // Only a server that took the report deserves thanks.
        if (replySucceeded(*reply))
            ZVErrorPresenter::showMessage(localized("Thank you for your help!"),
                                          localized("Explanation report"));
        else
            qCInfo(ZVLogger).noquote() << "The crash report was not taken:" << reply->errorString();
    });
}

void offerPendingCrashReport(const QString& applicationName, QObject* context)
{
    if (!isSafeDownloadAddress(SupportServices::current().crashReportURL))
        return;
    if (const auto log = ZVCrashReporterController::getCrashReportFor(applicationName))
        inMainAfter(0.5, context, [=, text = *log] {
            ZVCrashReporterController::prepareReportForApplication(applicationName, text);
        });
}

CrashReportForm crashReportForm(const CrashReport& report, const QString& applicationName, const QString& log,
                                const QString& uploadKey, const QString& mailbox)
{
    CrashReportForm form;
    const QString text = formatText("Reported by: %@ <%@>\n\n%@", {report.name, report.email, report.notes});
    form.headers =
        QStringList{
            formatText("From: Bug Reporter <%@>", {mailbox}),
            "X-Mailer: Korvane CrashReporter",
            formatText("Content-Type: multipart/mixed;\n\tboundary=%@", {boundary}),
            "Mime-Version: 1.0",
        }
            .join('\n');

    QStringList parts{partHeader(), text, "\n"};
    const QString fileName = formatText("%@.crash.ips", {applicationName});
    parts << partHeader(fileName) << base64Lines(log.toUtf8());
    parts << formatText("--%@--", {boundary});
    form.data = parts.join('\n');
    form.subject = formatText("Crash report for \"%@\"", {applicationName});
    form.hash = hashForString(form.data + uploadKey);
    form.body = formatText("hash=%@&data=%@&headers=%@&subject=%@",
                           {form.hash, urlEncodeValue(form.data), urlEncodeValue(form.headers),
                            urlEncodeValue(form.subject)})
                    .toUtf8();
    return form;
}

QString urlEncodeValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*,;:@/"));
}

QString hashForString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
