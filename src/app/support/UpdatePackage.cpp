#include "app/support/UpdatePackage.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <memory>

namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

Archive openArchive(const QByteArray& bytes)
{
    Archive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), std::size_t(bytes.size())) != ARCHIVE_OK)
        throw ZVError(localized("The update is damaged."));
    return reader;
}

/// The entry's path within the folder, or an empty text when it would lead outside of it.
QString safeEntryPath(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    if (!name)
        return {};
    QString path = QString::fromUtf8(name);
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\'))
        return {};
    for (const QString& part : path.split('/', Qt::SkipEmptyParts))
        if (part == "..")
            return {};
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return {};
    return path;
}

} // namespace

int compareNumerically(const QString& left, const QString& right)
{
    qsizetype a = 0;
    qsizetype b = 0;
    while (a < left.size() && b < right.size()) {
        if (left[a].isDigit() && right[b].isDigit()) {
            const qsizetype startA = a;
            const qsizetype startB = b;
            while (a < left.size() && left[a].isDigit())
                ++a;
            while (b < right.size() && right[b].isDigit())
                ++b;
            QString runA = left.mid(startA, a - startA);
            QString runB = right.mid(startB, b - startB);
            while (runA.size() > 1 && runA.startsWith('0'))
                runA.remove(0, 1);
            while (runB.size() > 1 && runB.startsWith('0'))
                runB.remove(0, 1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB))
                return order;
            continue;
        }
        if (left[a] != right[b])
            return left[a] < right[b] ? -1 : 1;
        ++a;
        ++b;
    }
    return a < left.size() ? 1 : b < right.size() ? -1 : 0;
}

std::optional<QVariantMap> newerVersionIn(const QByteArray& information, const QString& runningBuild,
                                          const QString& systemVersion)
{
    const QVariantMap info = parsePropertyList(information).value_or(QVariant()).toMap();
    for (const char* required :
         {"productVersion", "bundleVersion", "productReleaseNotes", "fileSize", "productURL"})
        if (!info.contains(required))
            throw ZVError(localized("Corrupted version info file."));
    const QString required = info.value("minOSVersion", systemVersion).toString();
    const bool systemFits = compareNumerically(required, systemVersion) <= 0;
    const bool newer = compareNumerically(info.value("bundleVersion").toString(), runningBuild) > 0;
    if (!newer || !systemFits)
        return std::nullopt;
    return info;
}

bool verifyUpdateSignature(const QByteArray& archive, const QByteArray& signature,
                           const QByteArray& publicKey)
{
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES
        || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(archive.constData()),
                                       std::size_t(archive.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}

QString unpackUpdate(const QByteArray& bytes, const QString& folder)
{
    // Every entry is judged before anything is written.
    QString top;
    {
        Archive reader = openArchive(bytes);
        archive_entry* entry = nullptr;
        int status = ARCHIVE_OK;
        while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
            const QString path = safeEntryPath(entry);
            if (path.isEmpty())
                throw ZVError(localized("The update holds files that would land outside of its folder."));
            const QString first = path.section('/', 0, 0, QString::SectionSkipEmpty);
            if (!top.isEmpty() && first != top)
                throw ZVError(localized("The update holds more than the program's folder."));
            top = first;
        }
        if (status != ARCHIVE_EOF || top.isEmpty())
            throw ZVError(localized("The update is damaged."));
    }

    Archive reader = openArchive(bytes);
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(),
                                                                   archive_write_free);
    // The names were judged above and are made absolute below, within the folder.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const QByteArray target = QFile::encodeName(folder + '/' + safeEntryPath(entry));
        archive_entry_set_pathname(entry, target.constData());
        // Nothing unpacked may be writable by others.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            throw ZVError(localized("The update could not be unpacked."));
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        int status = ARCHIVE_OK;
        while ((status = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                throw ZVError(localized("The update could not be unpacked."));
        if (status != ARCHIVE_EOF || archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            throw ZVError(localized("The update could not be unpacked."));
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw ZVError(localized("The update could not be unpacked."));
    return folder + '/' + top;
}

void checkUnpackedBundle(const QString& path, const QString& identifier, const QString& announcedBuild,
                         const QString& runningBuild)
{
    const QVariantMap info = readPropertyList(path + "/Info.plist").value_or(QVariant()).toMap();
    const QString build = info.value("CFBundleVersion").toString();
    if (!path.endsWith(".app") || info.value("CFBundleIdentifier").toString() != identifier
        || !QFileInfo(path + '/' + info.value("CFBundleExecutable").toString()).isExecutable())
        throw ZVError(localized("The update is not Korvane Tarn."));
    if (build != announcedBuild || compareNumerically(build, runningBuild) <= 0)
        throw ZVError(localized("The update is not the version that was announced."));
}

bool isPackagedBundle(const QString& path)
{
    const QVariantMap info = readPropertyList(path + "/Info.plist").value_or(QVariant()).toMap();
    return path.endsWith(".app") && info.value("ZVPackaged").toBool() && !path.startsWith("/usr/");
}

QString makePrivateFolder(const QString& parent, const QString& prefix)
{
    QDir().mkpath(parent);
    QByteArray pattern = QFile::encodeName(parent + '/' + prefix + "-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        throw ZVError::errorWithCode(errno);
    return QFile::decodeName(pattern);
}
