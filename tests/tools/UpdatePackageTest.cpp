#include "app/support/UpdatePackage.h"

#include "support/Testing.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString run(const QStringList& arguments, int* status = nullptr, const QString& folder = {})
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(UPDATE_PACKAGE, arguments);
    EXPECT_TRUE(tool.waitForFinished(60'000));
    if (status)
        *status = tool.exitCode();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

TEST(UpdatePackageTool, ZipsAndSignsWhatTheUpdaterAccepts)
{
    QTemporaryDir place;
    const QString key = place.filePath("secret");
    const QByteArray publicKey = QByteArray::fromHex(run({"keypair", key}).toLatin1());
    ASSERT_EQ(publicKey.size(), 32);
    EXPECT_EQ(QFile(key).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QByteArray::fromHex(run({"public", key}).toLatin1()), publicKey);
    int status = 0;
    run({"keypair", key}, &status);
    EXPECT_NE(status, 0) << "overwrote a key";

    const QString bundle = place.filePath("stage/KorvaneVell.app");
    QDir().mkpath(bundle + "/lib");
    QFile program(bundle + "/KorvaneVell");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString archivePath = place.filePath("update.zip");
    // Given as the packaging script gives it, relative to where the tool runs.
    run({"zip", "stage/KorvaneVell.app", archivePath}, &status, place.path());
    ASSERT_EQ(status, 0);

    // An outside reader agrees.
    QProcess referee;
    referee.start("/usr/bin/python3", {"-m", "zipfile", "-l", archivePath});
    ASSERT_TRUE(referee.waitForFinished());
    EXPECT_THAT(referee.readAllStandardOutput().toStdString(),
                testing::HasSubstr("KorvaneVell.app/KorvaneVell"));

    QFile archive(archivePath);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    const QByteArray signature = QByteArray::fromBase64(run({"sign", key, archivePath}).toLatin1());
    EXPECT_TRUE(verifyUpdateSignature(bytes, signature, publicKey));
    EXPECT_FALSE(verifyUpdateSignature(bytes + "x", signature, publicKey));

    const QString unpacked = unpackUpdate(bytes, place.filePath("out"));
    EXPECT_EQ(unpacked, place.filePath("out/KorvaneVell.app"));
    EXPECT_TRUE(QFileInfo(unpacked + "/KorvaneVell").isExecutable());
    EXPECT_TRUE(QFileInfo(unpacked + "/lib").isDir());
}

} // namespace
