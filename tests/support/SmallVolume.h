#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mount.h>

/// A small file system in memory, mounted for the test's life: a disk that fills up for real, with
/// ENOSPC, in this process and in the programs it starts. Mounting needs the right to: a test that
/// finds none goes on through `runAgainWhereMountingIsAllowed` (see `ASSERT_MOUNTED`).
class SmallVolume {
public:
    /// Mounted over `at` when it is given.
    explicit SmallVolume(qint64 kilobytes, const QString& at = {})
        : path_(at.isEmpty() ? folder_.filePath("small") : at)
    {
        QDir().mkpath(path_);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallVolume()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(SmallVolume)

    bool mounted() const { return mounted_; }
    const QString& path() const { return path_; }
    /// What the settings store to choose it for the temporary files.
    QString identifier() const { return "ZVFakeUUID:" + path_; }

    /// Fills what is left of it.
    void fill() const
    {
        QFile filler(QDir(path_).filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    }

private:
    QTemporaryDir folder_;
    QString path_;
    bool mounted_ = false;
};

/// Runs the current test again, alone, in a user and mount namespace of its own, where a user who is
/// not root may mount, and fails this run where that one fails. Where even that run cannot mount, the
/// test fails: a test of a full disk is never quietly left out.
inline void runAgainWhereMountingIsAllowed()
{
    constexpr const char* again = "KORVANE_OWN_MOUNTS";
    ASSERT_TRUE(qEnvironmentVariableIsEmpty(again))
        << "No small file system could be mounted, not even in a user namespace of the test's own";
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(again, "1");
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start("/usr/bin/unshare",
              {"--user", "--map-root-user", "--mount", QFile::symLinkTarget("/proc/self/exe"),
               QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(run.waitForFinished(-1)) << run.errorString().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << "the run in a namespace of its own failed";
}

/// Ends the test here, after running it again where it may mount, when a volume could not be mounted.
#define ASSERT_MOUNTED(...)                                                                                  \
    if (!(__VA_ARGS__))                                                                                      \
        return runAgainWhereMountingIsAllowed();
