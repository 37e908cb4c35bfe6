#include "support/ReleasedBundle.h"

#include "platform/system/Bundle.h"
#include "platform/system/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

void makeReleasedBundle(const QString& path, int build)
{
    QDir().mkpath(path + "/support");
    const QVariantMap info{{"CFBundleIdentifier", "com.Brindlecor.Korvane"},
                           {"CFBundleVersion", QString::number(build)},
                           {"CFBundleExecutable", "KorvaneVell"},
                           {"ZVPackaged", true}};
    QFile plist(path + "/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(serializePropertyList(info));
    plist.close();
    QFile program(path + "/KorvaneVell");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho " + QByteArray::number(build) + " > \"$(dirname \"$0\")/../started\"\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::copy(bundlePath() + "/support/KorvaneUpdater", path + "/support/KorvaneUpdater"));
}
