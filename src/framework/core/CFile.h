#pragma once

#include "framework/core/CStream.h"
#include "platform/system/Descriptor.h"

#include <atomic>

/// Names a file, which need not exist.
class CFileRec {
public:
    CFileRec(QString path)
        : path_(std::move(path))
    {
    }

    const QString& GetPath() const { return path_; }
    /// What follows the name's last point, in lower case.
    QString GetNameEnd() const;

private:
    QString path_;
};

/// An open file. Nothing is buffered, so a write that fails throws there and then.
class CFile : public CStream {
public:
    enum class Mode {
        read,
        /// Makes the file, or empties the one that is there.
        create,
        /// Keeps what the existing file holds.
        update,
    };

    explicit CFile(const QString& path, Mode mode = Mode::read);

    const QString& path() const { return record_.GetPath(); }

    qint64 GetEOF() const override;
    void SetEOF(qint64 length) override;
    /// Grows the file to the length with room taken on the disk, so that writes within it cannot find the
    /// disk full.
    void ReserveEOF(qint64 length);
    qint64 ReadBlockUpTo(void* bytes, qint64 position, qint64 count) const override;
    void WriteBlock(const void* bytes, qint64 position, qint64 count) override;
    /// Sends the bytes written from `position` on towards the disk without waiting for them, so that a
    /// long save overlaps its writing with the disk's and its final sync finds little left to wait for.
    /// A hint only: whatever fails is for that sync to report.
    void StartWriteBack(qint64 position, qint64 count);

    /// Writers end with this, and not with the silent destructor: it throws if the system reports a late
    /// failure, or if any write has failed, even one whose exception a library's callback had to swallow.
    void CloseFile();

protected:
    CFile(const QString& path, Descriptor descriptor);

private:
    [[noreturn]] void failToWrite();

    CFileRec record_;
    Descriptor descriptor_;
    std::atomic<int> writeError_ = 0;
};
