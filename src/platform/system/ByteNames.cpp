#include "platform/system/ByteNames.h"

#include "platform/system/Descriptor.h"

#include <QDir>
#include <QHash>
#include <QUrl>

#include <climits>
#include <filesystem>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr auto folderPrefix = "KorvaneVell-names-";

bool isUtf8(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

/// The length of the well-formed UTF-8 sequence at `at`, or 0.
int sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype index) { return index < bytes.size() ? uchar(bytes[index]) : 0; };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar lowest = 0x80;
    uchar highest = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        lowest = lead == 0xe0 ? 0xa0 : lowest;
        highest = lead == 0xed ? 0x9f : highest;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        lowest = lead == 0xf0 ? 0x90 : lowest;
        highest = lead == 0xf4 ? 0x8f : highest;
    } else {
        return 0;
    }
    for (int index = 1; index < length; ++index) {
        const uchar next = byte(at + index);
        if (next < (index == 1 ? lowest : 0x80) || next > (index == 1 ? highest : 0xbf))
            return 0;
    }
    return length;
}

/// Windows' characters for the bytes 0x80 to 0x9f, the replacement character where it has none.
constexpr char16_t windowsLatin1[32] = {
    u'€', u'\ufffd', u'‚',      u'ƒ', u'„',      u'…',      u'†', u'‡',      u'ˆ', u'‰', u'Š',
    u'‹', u'Œ',      u'\ufffd', u'Ž', u'\ufffd', u'\ufffd', u'‘', u'’',      u'“', u'”', u'•',
    u'–', u'—',      u'˜',      u'™', u'š',      u'›',      u'œ', u'\ufffd', u'ž', u'Ÿ',
};

QByteArray currentFolderBytes()
{
    std::error_code failed;
    return QByteArray(std::filesystem::current_path(failed).c_str());
}

/// Absolute, without "." and ".." and repeated slashes, as QFileInfo makes a path of text.
QByteArray cleanAbsolute(const QByteArray& path)
{
    QList<QByteArray> parts;
    for (const QByteArray& part :
         (path.startsWith('/') ? path : currentFolderBytes() + '/' + path).split('/')) {
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".") {
            parts.append(part);
        }
    }
    return '/' + parts.join('/');
}

/// Opened as itself, never through a link, which anyone may leave in the shared folder; and only if it is
/// ours, a folder, and held by no process.
Descriptor unheldFolderOfOurs(const QString& path)
{
    Descriptor folder(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || fstat(folder.get(), &status) != 0 || status.st_uid != geteuid()
        || TEMP_FAILURE_RETRY(flock(folder.get(), LOCK_EX | LOCK_NB)) != 0)
        return {};
    return folder;
}

/// The links and the folders that hold them. Whatever else is there stays, as a file that a panel saved
/// into such a folder: it is not ours to remove.
void removeStandInsIn(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path folder(QFile::encodeName(path).constData());
    for (const fs::directory_entry& place : fs::directory_iterator(folder, ignored)) {
        if (!place.is_directory(ignored) || place.is_symlink(ignored))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(place.path(), ignored))
            if (entry.is_symlink(ignored))
                fs::remove(entry.path(), ignored);
        // Only once it is empty, as for the folder itself.
        fs::remove(place.path(), ignored);
    }
    fs::remove(folder, ignored);
}

/// The stand-ins of this process, by the bytes that they point at, in a folder that goes with the process.
/// The folder is locked while the process lasts, so that the next to make one removes what a process that
/// was killed left.
struct StandIns {
    std::mutex mutex;
    QString folder;
    Descriptor lock;
    QHash<QByteArray, QString> byBytes;
    QHash<QString, QByteArray> byPath;
    int made = 0;

    StandIns() = default;
    Q_DISABLE_COPY_MOVE(StandIns)
    ~StandIns()
    {
        if (!folder.isEmpty())
            removeStandInsIn(folder);
    }

    bool makeFolder()
    {
        removeStandInsOfEndedProcesses();
        // Another process that clears away may take the folder for a dead one's before it is locked; then
        // it is made again.
        constexpr int attempts = 100;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            QByteArray path = QFile::encodeName(QDir::tempPath() + '/' + folderPrefix + "XXXXXX");
            if (!mkdtemp(path.data()))
                return false;
            Descriptor made = lockPath(QFile::decodeName(path), LOCK_EX | LOCK_NB);
            if (made && isSameFile(made.get(), path)) {
                lock = std::move(made);
                folder = QFile::decodeName(path);
                return true;
            }
            rmdir(path.constData());
        }
        return false;
    }

    /// A link named as the file can be shown, alone in a folder of its own so that names never meet.
    QString make(const QByteArray& target, const QByteArray& name)
    {
        if (folder.isEmpty() && !makeFolder())
            return {};
        const QString place = folder + '/' + QString::number(++made);
        QString shown = readableName(name);
        while (QFile::encodeName(shown).size() > NAME_MAX)
            shown.remove(0, shown.front().isHighSurrogate() ? 2 : 1);
        const QString link = place + '/' + shown;
        if (mkdir(QFile::encodeName(place).constData(), 0700) != 0
            || symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
            return {};
        byBytes.insert(target, link);
        byPath.insert(link, target);
        return link;
    }
};

StandIns& standIns()
{
    static StandIns standIns;
    return standIns;
}

} // namespace

void removeStandInsOfEndedProcesses()
{
    for (const QFileInfo& entry :
         QDir(QDir::tempPath())
             .entryInfoList({QString(folderPrefix) + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        if (const Descriptor unused = unheldFolderOfOurs(entry.filePath()))
            removeStandInsIn(entry.filePath());
}

QString pathForBytes(const QByteArray& path)
{
    // A relative name of text is taken from a current folder that text cannot name too.
    if (isUtf8(path) && (path.startsWith('/') || isUtf8(currentFolderBytes())))
        return QFile::decodeName(path);
    const QByteArray absolute = cleanAbsolute(path);
    const qsizetype slash = absolute.lastIndexOf('/');
    const QByteArray name = absolute.mid(slash + 1);
    if (isUtf8(name)) {
        const QString folder = pathForBytes(absolute.left(std::max<qsizetype>(slash, 1)));
        return folder.endsWith('/') ? folder + QFile::decodeName(name)
                                    : folder + '/' + QFile::decodeName(name);
    }
    StandIns& made = standIns();
    const std::scoped_lock lock(made.mutex);
    if (const auto found = made.byBytes.constFind(absolute); found != made.byBytes.cend())
        return *found;
    const QString link = made.make(absolute, name);
    return link.isEmpty() ? QFile::decodeName(absolute) : link;
}

QString pathForAddress(const QUrl& address)
{
    if (!address.isLocalFile())
        return {};
    // Libraries name this machine as the host; another host's file is no file here.
    if (!address.host().isEmpty() && address.host() != "localhost")
        return address.toLocalFile();
    return pathForBytes(QByteArray::fromPercentEncoding(address.path(QUrl::FullyEncoded).toLatin1()));
}

QByteArray bytesOfPath(const QString& path)
{
    StandIns& made = standIns();
    const std::scoped_lock lock(made.mutex);
    for (auto standIn = made.byPath.cbegin(); standIn != made.byPath.cend(); ++standIn) {
        if (path == standIn.key())
            return standIn.value();
        if (path.startsWith(standIn.key() + '/'))
            return standIn.value() + QFile::encodeName(path.mid(standIn.key().size()));
    }
    return QFile::encodeName(path);
}

QByteArray realBytesOfPath(const QString& path)
{
    char real[PATH_MAX];
    return realpath(QFile::encodeName(path).constData(), real) ? QByteArray(real) : QByteArray();
}

QString readableName(const QByteArray& name)
{
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        if (const int length = sequenceLength(name, at)) {
            shown += QString::fromUtf8(name.mid(at, length));
            at += length;
        } else {
            // Latin-1 is the likeliest coding of such a name, or Windows' own, which has letters and
            // marks where Latin-1 has control characters that show nothing.
            const uchar byte = uchar(name[at++]);
            shown += byte >= 0xa0 ? QChar(byte) : QChar(windowsLatin1[byte - 0x80]);
        }
    }
    return shown;
}

QString folderOfPath(const QString& path)
{
    const QByteArray file = cleanAbsolute(bytesOfPath(QFileInfo(path).absoluteFilePath()));
    return pathForBytes(file.left(std::max<qsizetype>(file.lastIndexOf('/'), 1)));
}

QStringList entriesOfFolder(const QString& folder)
{
    const QByteArray place = bytesOfPath(folder);
    QStringList entries;
    DIR* listing = opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return entries;
    while (const dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        entries.append(isUtf8(name) ? folder + '/' + QFile::decodeName(name)
                                    : pathForBytes(place + '/' + name));
    }
    closedir(listing);
    // In the order of a folder's listing by name.
    std::ranges::sort(entries, [](const QString& one, const QString& other) {
        const QString first = QFileInfo(one).fileName();
        const QString second = QFileInfo(other).fileName();
        const int order = first.compare(second, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : first < second;
    });
    return entries;
}

QString storedFormOfPath(const QString& path)
{
    const QByteArray bytes = bytesOfPath(path);
    return isUtf8(bytes) ? path : "file://" + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

QString pathOfStoredForm(const QString& stored)
{
    return stored.startsWith("file://") ? pathForAddress(QUrl(stored)) : stored;
}
