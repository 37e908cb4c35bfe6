#include "platform/system/ByteNames.h"

#include "platform/system/Descriptor.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// A file made by its bytes, as an archive from an older disk leaves it.
QByteArray makeByBytes(const BytesFolder& folder, const QByteArray& name, const QByteArray& contents)
{
    const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(file, 0) << path.toStdString();
    EXPECT_EQ(::write(file, contents.constData(), contents.size()), contents.size());
    ::close(file);
    return path;
}

} // namespace

TEST(ByteNames, NamesReadAsUtf8WhereTheyAreAndAsWindowsLatin1Elsewhere)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"caf\xe9.wav", QString::fromUtf8("café.wav")},
        {"caf\xc3\xa9.wav", QString::fromUtf8("café.wav")},
        {"\xc3\xa9t\xe9", QString::fromUtf8("été")},
        {"Don\x92t \x96 \x81", QString::fromUtf8("Don’t – \uFFFD")},
        {"end\xc3", QString::fromUtf8("endÃ")},
        {"\xed\xa0\x80", QString::fromUtf8("í\u00a0€")},
        {"\xf0\x9f\x8e\xb5", QString::fromUtf8("🎵")},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(readableName(bytes), shown) << bytes.toHex().toStdString();
}

TEST(ByteNames, AFileNamedInBytesIsReadWrittenBesideAndKeptByItsBytes)
{
    const BytesFolder folder;
    const QByteArray latin = makeByBytes(folder, "caf\xe9.wav", "first");
    const QByteArray alike = makeByBytes(folder, "caf\x81.wav", "second");
    const QByteArray other = makeByBytes(folder, "caf\x8d.wav", "third");

    const QString path = pathForBytes(latin);
    EXPECT_EQ(contentsOf(path), "first");
    EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf8("café.wav"));
    EXPECT_EQ(QFileInfo(path).suffix(), "wav");
    EXPECT_EQ(pathForBytes(latin), path) << "the same file, the same path";
    EXPECT_EQ(bytesOfPath(path), latin);
    EXPECT_EQ(realBytesOfPath(path), latin);
    EXPECT_EQ(folderOfPath(path), folder.path());

    // Names that read alike stay apart.
    const QString first = pathForBytes(alike);
    const QString second = pathForBytes(other);
    EXPECT_EQ(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    EXPECT_EQ(contentsOf(first), "second");
    EXPECT_EQ(contentsOf(second), "third");

    // Kept across runs by the bytes, never by the stand-in.
    const QString stored = storedFormOfPath(path);
    EXPECT_FALSE(stored.contains(QFileInfo(path).path())) << stored.toStdString();
    EXPECT_EQ(bytesOfPath(pathOfStoredForm(stored)), latin);
    EXPECT_EQ(storedFormOfPath(folder.filePath("plain.wav")), folder.filePath("plain.wav"));
    EXPECT_EQ(pathOfStoredForm(folder.filePath("plain.wav")), folder.filePath("plain.wav"));

    // As a file manager's drag names it.
    const QUrl dropped(QString("file://") + QString::fromLatin1(latin.toPercentEncoding("/")));
    EXPECT_EQ(bytesOfPath(pathForAddress(dropped)), latin);
    EXPECT_EQ(bytesOfPath(pathForAddress(QUrl("file://localhost" + dropped.path(QUrl::FullyEncoded)))),
              latin);
    EXPECT_EQ(pathForAddress(QUrl::fromLocalFile("/music/a b.wav")), "/music/a b.wav");
    EXPECT_EQ(pathForAddress(QUrl("http://example.org/a.wav")), QString());
}

TEST(ByteNames, AFolderNamedInBytesListsAndHoldsItsFiles)
{
    const BytesFolder root;
    const QByteArray folderBytes = QFile::encodeName(root.path()) + "/Archiv \xe4lter";
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0755), 0);
    makeByBytes(root, "Archiv \xe4lter/B.wav", "plain");
    makeByBytes(root, "Archiv \xe4lter/a\xe9.wav", "latin");

    const QString folder = pathForBytes(folderBytes);
    EXPECT_EQ(QFileInfo(folder).fileName(), QString::fromUtf8("Archiv älter"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QStringList entries = entriesOfFolder(folder);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QFileInfo(entries[0]).fileName(), QString::fromUtf8("aé.wav"));
    EXPECT_EQ(contentsOf(entries[0]), "latin");
    EXPECT_EQ(entries[1], folder + "/B.wav");
    EXPECT_EQ(contentsOf(entries[1]), "plain");
    EXPECT_EQ(bytesOfPath(entries[1]), folderBytes + "/B.wav");
    EXPECT_EQ(pathForBytes(folderBytes + "/B.wav"), entries[1]);
    EXPECT_EQ(folderOfPath(entries[0]), folder);

    // Named from within the folder, as on a command line there.
    const QByteArray current = QFile::encodeName(QDir::currentPath());
    ASSERT_EQ(::chdir(folderBytes.constData()), 0);
    const QString relative = pathForBytes("B.wav");
    ASSERT_EQ(::chdir(current.constData()), 0);
    EXPECT_EQ(contentsOf(relative), "plain");

    // A file made beside one of them lands in the real folder.
    QFile made(folderOfPath(entries[0]) + "/new.wav");
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    EXPECT_EQ(::access((folderBytes + "/new.wav").constData(), F_OK), 0);
}

/// In a process that has made no stand-in yet, as each test has one of its own.
TEST(ByteNames, TheStandInsOfAProcessThatWasKilledGoWithTheNextProcessToMakeOne)
{
    const BytesFolder folder;
    const QByteArray file = makeByBytes(folder, "caf\xe9.wav", "contents");
    // Ended as by SIGKILL, without its own cleaning.
    const pid_t child = fork();
    if (child == 0) {
        QFile note(folder.filePath("note"));
        if (note.open(QIODevice::WriteOnly))
            note.write(QFile::encodeName(pathForBytes(file)));
        note.close();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QString killed = QFile::decodeName(contentsOf(folder.filePath("note")));
    const QString killedFolder = QFileInfo(QFileInfo(killed).path()).path();
    ASSERT_TRUE(killedFolder.startsWith(QDir::tempPath() + '/')) << killed.toStdString();
    EXPECT_TRUE(QFileInfo(killedFolder).isDir());

    const QString path = pathForBytes(file);
    EXPECT_FALSE(QFileInfo(killedFolder).exists());
    EXPECT_EQ(contentsOf(path), "contents");
}

TEST(ByteNames, AtTheStartOnlyTheStandInsOfEndedProcessesOfOursGo)
{
    const BytesFolder folder;
    const QByteArray file = makeByBytes(folder, "caf\xe9.wav", "contents");
    const pid_t child = fork();
    if (child == 0) {
        const QString standIn = pathForBytes(file);
        writeFile(folder.filePath("note"), QFile::encodeName(standIn));
        // As a panel that was led into the folder of the stand-in saves there.
        writeFile(QFileInfo(standIn).path() + "/saved.wav", "saved");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QString standIn = QFile::decodeName(contentsOf(folder.filePath("note")));
    const QString killed = QFileInfo(QFileInfo(standIn).path()).path();
    // Folders named alike that a running process holds, or that lead elsewhere, stay as they are.
    const QString held = QDir::tempPath() + "/KorvaneVell-names-held" + QString::number(getpid());
    const QString link = QDir::tempPath() + "/KorvaneVell-names-link" + QString::number(getpid());
    ASSERT_TRUE(QDir().mkdir(held));
    const Descriptor holding = lockPath(held, LOCK_EX);
    ASSERT_TRUE(QFile::link(folder.path(), link));
    const auto cleanUp = qScopeGuard([&] {
        QDir().rmdir(held);
        QFile::remove(link);
        QDir(killed).removeRecursively();
    });

    removeStandInsOfEndedProcesses();
    EXPECT_FALSE(QFileInfo(standIn).isSymLink()) << standIn.toStdString();
    EXPECT_EQ(contentsOf(QFileInfo(standIn).path() + "/saved.wav"), "saved");
    EXPECT_TRUE(QFileInfo(held).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(pathForBytes(file)), "contents");
}
