// The update information that a check downloads: a property list judged against the running build.

#include "Fuzzing.h"

#include "app/support/SupportServices.h"
#include "app/support/UpdatePackage.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    try {
        const auto info = newerVersionIn(bytesOf(data, size), "100", "12.4");
        if (!info)
            return 0;
        // What a download and the offer then read of it.
        (void)info->value("fileSize").toLongLong();
        (void)isSafeDownloadAddress(QUrl(info->value("productURL").toString()));
        (void)isWebPageAddress(QUrl(info->value("downloadPageURL").toString()));
        (void)QByteArray::fromBase64(info->value("productSignature").toByteArray());
        (void)compareNumerically(info->value("productVersion").toString(),
                                 info->value("bundleVersion").toString());
    } catch (const ZVError&) {
    }
    return 0;
}
