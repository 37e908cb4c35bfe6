// A save killed at any moment leaves the old file or the new one, whole, and nothing a person would see.

#include "support/Files.h"
#include "support/Testing.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <chrono>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;
using namespace testing;

namespace {

constexpr int kills = 100;
constexpr auto savesFolder = ".KorvaneVell-save-";

void sox(const QStringList& arguments)
{
    QProcess tool;
    tool.start("sox", arguments);
    ASSERT_TRUE(tool.waitForFinished(60'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

/// The frames that sox, or for CAF in AAC ffprobe, reads in the file; -1 if it cannot.
qint64 framesByOutsideTool(const QString& path)
{
    if (!path.endsWith(".caf"))
        return framesBySox(path);
    QProcess tool;
    tool.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts",
                           "-of", "csv=p=0", path});
    tool.waitForFinished(60'000);
    const QByteArray said = tool.readAllStandardOutput().trimmed();
    return tool.exitCode() == 0 && !said.isEmpty() ? said.toLongLong() : -1;
}

bool isSavesFolder(const QString& name)
{
    return name.startsWith(savesFolder);
}

/// The transcoding tool, started on its own with private caches and settings, so that what a kill leaves
/// of its temporary files stays in the test's folder.
class Transcoding {
public:
    Transcoding(const QString& input, const QString& output, const QString& home)
    {
        const QByteArray tool = TRANSCODE;
        const QByteArray in = QFile::encodeName(input);
        const QByteArray out = QFile::encodeName(output);
        const QByteArray caches = "XDG_CACHE_HOME=" + QFile::encodeName(home + "/cache");
        const QByteArray settings = "XDG_CONFIG_HOME=" + QFile::encodeName(home + "/config");
        const QByteArray runtime = "XDG_RUNTIME_DIR=" + QFile::encodeName(home + "/run");
        const QByteArray path = "PATH=" + qgetenv("PATH");
        char* const arguments[] = {const_cast<char*>(tool.data()), const_cast<char*>(in.data()),
                                   const_cast<char*>(out.data()), nullptr};
        char* const environment[] = {const_cast<char*>(caches.data()),
                                     const_cast<char*>(settings.data()),
                                     const_cast<char*>(runtime.data()),
                                     const_cast<char*>(path.data()),
                                     const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                                     nullptr};
        process_ = fork();
        if (process_ == 0) {
            execve(arguments[0], arguments, environment);
            _exit(127);
        }
    }
    ~Transcoding() { kill(); }
    Q_DISABLE_COPY_MOVE(Transcoding)

    /// Answers the exit status once it has ended.
    std::optional<int> ended()
    {
        int status = 0;
        if (process_ > 0 && waitpid(process_, &status, WNOHANG) == process_) {
            process_ = 0;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return process_ > 0 ? std::nullopt : std::optional(status_);
    }

    void kill()
    {
        if (process_ <= 0)
            return;
        ::kill(process_, SIGKILL);
        waitpid(process_, nullptr, 0);
        process_ = 0;
    }

private:
    pid_t process_ = 0;
    int status_ = -1;
};

/// Until a save has begun in the folder, or the tool has ended; `before` is what the folder held then.
void awaitSave(Transcoding& tool, const QString& folder, const QStringList& before)
{
    const auto begun = [&] {
        return std::ranges::any_of(namesIn(folder), [&](const QString& name) {
            return isSavesFolder(name) && !before.contains(name);
        });
    };
    while (!tool.ended() && !begun())
        std::this_thread::sleep_for(microseconds(100));
}

struct Saving {
    const char* extension;
    /// Long enough that a save takes a while, short enough for a hundred of them.
    int seconds;
};

class InterruptedSave : public TestWithParam<Saving> {};

} // namespace

TEST_P(InterruptedSave, LeavesTheOldFileOrTheNewOneWholeAndNothingInSight)
{
    const QString extension = GetParam().extension;
    const QString seconds = QString::number(GetParam().seconds);
    const QTemporaryDir home;
    const QDir references(home.filePath("references"));
    const QString folder = home.filePath("saves");
    QDir().mkpath(references.path());
    QDir().mkpath(folder);
    QDir().mkdir(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    sox({"-n", "-r", "44100", "-c", "2", "-b", "16", references.filePath("short.wav"), "synth", "3", "sine",
         "440"});
    sox({"-n", "-r", "44100", "-c", "2", "-b", "16", references.filePath("long.wav"), "synth", seconds,
         "noise", "vol", "0.5"});

    // The old file and the new one, each as a save of the tool makes them; the time a whole save takes.
    const auto save = [&](const QString& input, const QString& output) {
        const QStringList before = namesIn(QFileInfo(output).path());
        Transcoding tool(references.filePath(input), output, home.path());
        awaitSave(tool, QFileInfo(output).path(), before);
        const auto start = steady_clock::now();
        while (!tool.ended())
            std::this_thread::sleep_for(microseconds(100));
        EXPECT_EQ(tool.ended(), 0) << qPrintable(output);
        return steady_clock::now() - start;
    };
    save("short.wav", references.filePath("old." + extension));
    const auto saving = save("long.wav", references.filePath("new." + extension));
    save("long.wav", references.filePath("again." + extension));
    const QByteArray old = contentsOf(references.filePath("old." + extension));
    const QByteArray whole = contentsOf(references.filePath("new." + extension));
    ASSERT_EQ(contentsOf(references.filePath("again." + extension)), whole)
        << "two saves of one sound differ";
    const qint64 oldFrames = framesByOutsideTool(references.filePath("old." + extension));
    const qint64 newFrames = framesByOutsideTool(references.filePath("new." + extension));
    ASSERT_GE(oldFrames, 3 * 44100);
    ASSERT_GE(newFrames, GetParam().seconds * 44100);

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Some kills come after the save has ended, so the whole of it is covered.
    std::uniform_int_distribution<qint64> moment(0, duration_cast<microseconds>(saving).count() * 3 / 2);
    const QString target = folder + "/sound." + extension;
    int oldOnes = 0;
    for (int round = 0; round < kills; ++round) {
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(references.filePath("old." + extension), target));
        const QStringList before = namesIn(folder);
        Transcoding tool(references.filePath("long.wav"), target, home.path());
        awaitSave(tool, folder, before);
        // Not a wait for anything: the moment of the kill is the point of the test.
        std::this_thread::sleep_for(microseconds(moment(random)));
        tool.kill();

        const QByteArray found = contentsOf(target);
        ASSERT_TRUE(found == old || found == whole) << "round " << round << ": " << found.size() << " bytes";
        oldOnes += found == old;
        EXPECT_EQ(framesByOutsideTool(target), found == old ? oldFrames : newFrames) << "round " << round;
        // A private folder may stay behind, hidden, until the next save beside it.
        const QStringList names = namesIn(folder);
        EXPECT_THAT(names, Contains("sound." + extension)) << round;
        EXPECT_THAT(names, Each(AnyOf(Eq("sound." + extension), ResultOf(isSavesFolder, true)))) << round;
    }
    EXPECT_GT(oldOnes, 0);
    EXPECT_LT(oldOnes, kills);

    save("short.wav", target);
    EXPECT_THAT(namesIn(folder), ElementsAre("sound." + extension));
    EXPECT_EQ(contentsOf(target), old);
}

// CAF holds AAC, whose encoder is the slowest of the three.
INSTANTIATE_TEST_SUITE_P(Formats, InterruptedSave,
                         Values(Saving{"wav", 90}, Saving{"flac", 60}, Saving{"caf", 10}),
                         [](const TestParamInfo<Saving>& info) { return std::string(info.param.extension); });
