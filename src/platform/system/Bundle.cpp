#include "platform/system/Bundle.h"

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
