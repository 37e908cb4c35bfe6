#include "framework/formats/Plugins.h"

#include "platform/system/Bundle.h"
#include "platform/system/Log.h"

#include <QDir>

#include <dlfcn.h>

QString pluginsFolder()
{
    return bundlePath() + "/plugins";
}

void loadPluginBundles(const QString& folder)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList({"*.bundle"}, QDir::Files, QDir::Name)) {
        // Binding at once turns a missing symbol into a skipped plug-in, not into a crash later on.
        void* library = dlopen(QFile::encodeName(file.absoluteFilePath()), RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            reinterpret_cast<decltype(&loadPlug)>(library ? dlsym(library, "loadPlug") : nullptr);
        try {
            if (entry)
                entry();
            else
                qCDebug(ZVLogger) << "Skipped a plug-in:" << dlerror();
        } catch (const std::exception& failure) {
            qCDebug(ZVLogger) << "Skipped a plug-in:" << failure.what();
        }
    }
}
