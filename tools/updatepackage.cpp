// update_package keypair SECRET-FILE      makes a key pair, keeps the secret key in the file (mode 600)
//                                         and prints the public key in hexadecimal
// update_package public SECRET-FILE       prints the public key of a secret key
// update_package zip FOLDER ARCHIVE       zips the folder under its own name
// update_package sign SECRET-FILE FILE    prints the file's Ed25519 signature in Base64

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "update_package: %s\n", qPrintable(message));
    return 1;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray secretKey(const QString& path)
{
    const QByteArray key = QByteArray::fromHex(readFile(path).trimmed());
    return key.size() == crypto_sign_SECRETKEYBYTES ? key : QByteArray();
}

QByteArray publicKeyOf(const QByteArray& secret)
{
    QByteArray key(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(secret.constData()));
    return key;
}

int makeKeyPair(const QString& path)
{
    if (QFileInfo::exists(path))
        return fail(path + " exists already");
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secret.data()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail("cannot write " + path);
    file.write(secret.toHex() + '\n');
    std::printf("%s\n", publicKey.toHex().constData());
    return 0;
}

int zipFolder(const QString& folder, const QString& archivePath)
{
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                         archive_write_free);
    archive_write_set_format_zip(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(archivePath).constData()) != ARCHIVE_OK)
        return fail("cannot write " + archivePath);
    // Relative to a relative folder, every path would stay as it was given, folders above included.
    const QString top = QFileInfo(folder).absoluteFilePath();
    const QDir base = QFileInfo(top).dir();
    QStringList paths{top};
    for (QDirIterator items(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
         items.hasNext();)
        paths << items.next();
    for (const QString& path : paths) {
        const QFileInfo item(path);
        if (item.isSymLink() || !(item.isDir() || item.isFile()))
            return fail(path + " is neither a file nor a folder");
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  archive_entry_free);
        archive_entry_set_pathname(entry.get(),
                                   (base.relativeFilePath(path) + (item.isDir() ? "/" : "")).toUtf8());
        archive_entry_set_filetype(entry.get(), item.isDir() ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), item.isDir() || item.isExecutable() ? 0755 : 0644);
        archive_entry_set_mtime(entry.get(), item.lastModified().toSecsSinceEpoch(), 0);
        const QByteArray content = item.isDir() ? QByteArray() : readFile(path);
        archive_entry_set_size(entry.get(), content.size());
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK
            || (!content.isEmpty()
                && archive_write_data(writer.get(), content.constData(), std::size_t(content.size())) < 0))
            return fail("cannot add " + path);
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK ? 0 : fail("cannot finish " + archivePath);
}

int sign(const QString& keyPath, const QString& path)
{
    const QByteArray secret = secretKey(keyPath);
    if (secret.isEmpty())
        return fail("no secret key in " + keyPath);
    const QByteArray data = readFile(path);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()),
                         reinterpret_cast<const unsigned char*>(secret.constData()));
    std::printf("%s\n", signature.toBase64().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (sodium_init() < 0)
        return fail("libsodium does not start");
    const QString command = argc > 1 ? argv[1] : "";
    const auto argument = [&](int index) {
        return index < argc ? QFile::decodeName(argv[index]) : QString();
    };
    if (command == "keypair" && argc == 3)
        return makeKeyPair(argument(2));
    if (command == "public" && argc == 3) {
        const QByteArray secret = secretKey(argument(2));
        if (secret.isEmpty())
            return fail("no secret key in " + argument(2));
        std::printf("%s\n", publicKeyOf(secret).toHex().constData());
        return 0;
    }
    if (command == "zip" && argc == 4)
        return zipFolder(argument(2), argument(3));
    if (command == "sign" && argc == 4)
        return sign(argument(2), argument(3));
    return fail("usage: keypair SECRET | public SECRET | zip FOLDER ARCHIVE | sign SECRET FILE");
}
