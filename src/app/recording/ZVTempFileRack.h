#pragma once

#include "framework/core/CTempFile.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

/// The bytes of one recorded track, in temporary files that take up their disk space ahead of the writer
/// and hold at most `fileLimit` bytes each; the next file is made in the background before it is needed.
///
/// One thread appends; reads may come from any. Failures throw `ZVError` with `failureMessage`, and
/// leave what was appended before as it was.
class ZVTempFileRack {
public:
    static constexpr qint64 growthStep = 4 << 20;
    static constexpr qint64 defaultFileLimit = qint64(512) << 20;

    /// What a person is told when a file cannot take more.
    static QString failureMessage();

    explicit ZVTempFileRack(qint64 fileLimit = defaultFileLimit);
    ~ZVTempFileRack();
    Q_DISABLE_COPY_MOVE(ZVTempFileRack)

    void append(std::span<const std::byte> bytes);
    /// Bytes within what was appended.
    void read(std::span<std::byte> bytes, qint64 offset) const;
    /// What was appended.
    qint64 size() const;

    /// Hands the files over, holding the first `length` bytes and no room beyond; the rack is empty then.
    std::vector<std::unique_ptr<CTempFile>> retrieveFiles(qint64 length);

private:
    struct Spare;

    void switchFile();

    const qint64 fileLimit_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<CTempFile>> files_;
    /// Shared with the worker that makes it.
    std::shared_ptr<Spare> spare_;
    qint64 pos_ = 0;
    qint64 filePos_ = 0;
    qint64 fileSize_ = 0;
};
