#include "platform/system/Bundle.h"

#include "platform/system/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString bundlePath()
{
    static const QString path = [] {
        Dl_info library{};
        dladdr(reinterpret_cast<void*>(&resourcePath), &library);
        return QDir::cleanPath(QFileInfo(QFile::decodeName(library.dli_fname)).canonicalPath() + "/..");
    }();
    return path;
}

QString resourcePath(const QString& name)
{
    return bundlePath() + "/resources/" + name;
}

const QVariantMap& bundleInfo()
{
    static const QVariantMap info =
        readPropertyList(bundlePath() + "/Info.plist").value_or(QVariant()).toMap();
    return info;
}
