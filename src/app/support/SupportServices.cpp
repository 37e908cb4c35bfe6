#include "app/support/SupportServices.h"

#include "framework/core/Strings.h"
#include "platform/system/Bundle.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

SupportServices fromBundle()
{
    const QVariantMap& info = bundleInfo();
    const auto text = [&](const char* key) { return info.value(key).toString().trimmed(); };
    const auto address = [&](const char* key) {
        const QString value = text(key);
        return value.isEmpty() ? QUrl() : QUrl(value);
    };
    const QByteArray key = QByteArray::fromHex(text("ZVUpdatePublicKey").toLatin1());
    return {
        .bundleFolder = bundlePath(),
        .identifier = text("CFBundleIdentifier"),
        .shortVersion = text("CFBundleShortVersionString"),
        .bundleVersion = text("CFBundleVersion"),
        .requiredManualVersion = text("ZVRequiredManualVersion"),
        .updatesURL = address("ZVUpdatesURL"),
        .manualsURL = address("ZVManualsURL"),
        .crashReportURL = address("ZVCrashReportURL"),
        .crashReportMailbox = text("ZVCrashReportMailbox"),
        .updatePublicKey = key.size() == 32 ? key : QByteArray(),
    };
}

SupportServices& services()
{
    static SupportServices current = fromBundle();
    return current;
}

} // namespace

const SupportServices& SupportServices::current()
{
    return services();
}

void SupportServices::setCurrent(SupportServices replacement)
{
    services() = std::move(replacement);
}

bool isSafeDownloadAddress(const QUrl& address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == "https")
        return true;
    return address.scheme() == "http"
           && (address.host() == "localhost" || QHostAddress(address.host()).isLoopback());
}

bool isWebPageAddress(const QUrl& address)
{
    return address.isValid() && !address.host().isEmpty()
           && (address.scheme() == "http" || address.scheme() == "https");
}

QString downloadSizeText(qint64 bytes)
{
    if (bytes > 1048576)
        return formatText("%1.1f", {double(bytes) / 1048576}) + localized("MB");
    return formatText("%1.0f", {double(bytes) / 1024}) + localized("kB");
}

QNetworkAccessManager& supportNetwork()
{
    static auto* manager = new QNetworkAccessManager(qApp);
    return *manager;
}

bool replySucceeded(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.error() == QNetworkReply::NoError && status >= 200 && status < 300;
}
