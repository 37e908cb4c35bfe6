#pragma once

#include <QFile>

#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/// Owns a file descriptor. A negative number is none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number)
        : number_(number)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : number_(other.release())
    {
    }
    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(number_, other.number_);
        return *this;
    }
    ~Descriptor()
    {
        if (number_ >= 0)
            ::close(number_);
    }

    explicit operator bool() const { return number_ >= 0; }
    int get() const { return number_; }
    int release() { return std::exchange(number_, -1); }

private:
    int number_ = -1;
};

/// The file or folder, opened and locked by `flock` with the operation; none if the lock cannot be had.
inline Descriptor lockPath(const QString& path, int operation)
{
    Descriptor file(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return file && TEMP_FAILURE_RETRY(flock(file.get(), operation)) == 0 ? std::move(file) : Descriptor();
}

/// Whether the path, itself and not what a link there leads to, is the file that is open.
inline bool isSameFile(int file, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(file, &opened) == 0 && lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}
