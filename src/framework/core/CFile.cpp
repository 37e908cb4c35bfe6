#include "framework/core/CFile.h"

#include "framework/core/ZVError.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

Descriptor openFile(const QString& path, CFile::Mode mode)
{
    const int flags = mode == CFile::Mode::read     ? O_RDONLY
                      : mode == CFile::Mode::update ? O_RDWR
                                                    : O_RDWR | O_CREAT | O_TRUNC;
    // Without O_NONBLOCK, which a plain file ignores, opening a named pipe would never return.
    Descriptor file(open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!file)
        throw ZVError::errorWithCode(errno);
    return file;
}

bool hasFileSizeQuota()
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

} // namespace

QString CFileRec::GetNameEnd() const
{
    return QFileInfo(path_).suffix().toLower();
}

CFile::CFile(const QString& path, Mode mode)
    : CFile(path, openFile(path, mode))
{
}

CFile::CFile(const QString& path, Descriptor descriptor)
    : record_(path)
    , descriptor_(std::move(descriptor))
{
}

qint64 CFile::GetEOF() const
{
    struct stat status {};
    if (fstat(descriptor_.get(), &status) != 0)
        throw ZVError::errorWithCode(errno);
    return status.st_size;
}

void CFile::SetEOF(qint64 length)
{
    if (TEMP_FAILURE_RETRY(ftruncate(descriptor_.get(), length)) != 0)
        failToWrite();
}

void CFile::ReserveEOF(qint64 length)
{
    const qint64 current = GetEOF();
    if (length <= current)
        return SetEOF(length);
    if (const int code = posix_fallocate(descriptor_.get(), current, length - current)) {
        // A file system that cannot reserve still grows the file.
        if (code != EOPNOTSUPP && code != ENOSYS) {
            errno = code;
            failToWrite();
        }
        SetEOF(length);
    }
}

qint64 CFile::ReadBlockUpTo(void* bytes, qint64 position, qint64 count) const
{
    qint64 done = 0;
    while (done < count) {
        const auto step = TEMP_FAILURE_RETRY(pread(descriptor_.get(), static_cast<char*>(bytes) + done,
                                                   std::size_t(count - done), position + done));
        if (step < 0)
            throw ZVError::errorWithCode(errno);
        if (step == 0)
            break;
        done += step;
    }
    return done;
}

void CFile::WriteBlock(const void* bytes, qint64 position, qint64 count)
{
    for (qint64 done = 0; done < count;) {
        const auto step = TEMP_FAILURE_RETRY(pwrite(descriptor_.get(), static_cast<const char*>(bytes) + done,
                                                    std::size_t(count - done), position + done));
        if (step < 0)
            failToWrite();
        done += step;
    }
}

void CFile::StartWriteBack(qint64 position, qint64 count)
{
    sync_file_range(descriptor_.get(), position, count, SYNC_FILE_RANGE_WRITE);
}

void CFile::CloseFile()
{
    if (descriptor_ && close(descriptor_.release()) != 0 && errno != EINTR)
        failToWrite();
    if (writeError_)
        throw ZVError::errorWithCode(writeError_);
}

void CFile::failToWrite()
{
    int code = errno;
    // A limit set on the process is a quota, and says nothing about what the volume could hold.
    if (code == EFBIG && hasFileSizeQuota())
        code = EDQUOT;
    writeError_ = code;
    throw ZVError::errorWithCode(code);
}
