#include "framework/core/SettingKeys.h"
#include "platform/system/Bundle.h"
#include "platform/system/PropertyList.h"

#include "support/ReleasedBundle.h"
#include "support/Testing.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

int relauncher(const QStringList& arguments)
{
    QProcess tool;
    tool.start(bundlePath() + "/support/KorvaneUpdater", arguments);
    EXPECT_TRUE(tool.waitForFinished(60'000));
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

/// A process that has ended already.
QString endedProcess()
{
    QProcess ended;
    ended.start("/bin/true");
    ended.waitForStarted();
    const qint64 number = ended.processId();
    ended.waitForFinished();
    return QString::number(number);
}

QString settingsNaming(const QTemporaryDir& folder, const QVariant& location)
{
    const QString path = folder.filePath("settings.plist");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QVariantMap settings{{"ZVOther", 1}};
    if (location.isValid())
        settings[setting::installNewApplicationLocation] = location;
    file.write(serializePropertyList(settings));
    return path;
}

TEST(Relauncher, StartsTheCopyThatTheSettingsName)
{
    QTemporaryDir folder;
    makeReleasedBundle(folder.filePath("KorvaneVell.app"), 12);
    const struct {
        QVariant location;
        int status;
        bool started;
    } cases[] = {
        {folder.filePath("KorvaneVell.app"), 0, true},
        {folder.filePath("Missing.app"), 1, false},
        {QVariant(), 0, false},
    };
    for (const auto& [location, status, started] : cases) {
        SCOPED_TRACE(location.toString().toStdString());
        QFile::remove(folder.filePath("started"));
        EXPECT_EQ(relauncher({"--wait", endedProcess(), "--settings", settingsNaming(folder, location)}),
                  status)
            << location.toString().toStdString();
        if (started)
            EXPECT_TRUE(eventually([&] { return QFileInfo::exists(folder.filePath("started")); }));
        else
            EXPECT_FALSE(QFileInfo::exists(folder.filePath("started")));
    }
    EXPECT_EQ(relauncher({"--wait", "0"}), 2);
}

TEST(Relauncher, MovesACopyBesideAndSwapsItIn)
{
    QTemporaryDir folder;
    makeReleasedBundle(folder.filePath("new/KorvaneVell.app"), 2);
    makeReleasedBundle(folder.filePath("apps/KorvaneVell.app"), 1);
    const QString destination = folder.filePath("apps/KorvaneVell.app");
    const auto build = [&] {
        return readPropertyList(destination + "/Info.plist")
            .value_or(QVariant())
            .toMap()
            .value("CFBundleVersion");
    };

    EXPECT_NE(relauncher({"--move", folder.filePath("nothing/KorvaneVell.app"), destination}), 0);
    EXPECT_EQ(build(), "1");
    EXPECT_NE(relauncher({"--move", folder.filePath("new/KorvaneVell.app"), folder.filePath("apps/x")}), 0);

    EXPECT_EQ(relauncher({"--move", folder.filePath("new/KorvaneVell.app"), destination}), 0);
    EXPECT_EQ(build(), "2");
    EXPECT_TRUE(QFileInfo(destination + "/KorvaneVell").isExecutable());
    EXPECT_EQ(QDir(folder.filePath("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"KorvaneVell.app"}));
}

} // namespace
