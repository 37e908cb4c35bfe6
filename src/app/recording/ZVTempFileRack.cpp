#include "app/recording/ZVTempFileRack.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <condition_variable>
#include <thread>

struct ZVTempFileRack::Spare {
    std::mutex mutex;
    std::condition_variable made;
    std::unique_ptr<CTempFile> file;
    bool making = false;

    /// Makes the next file in the background, unless one is ready or on its way.
    static void prepare(const std::shared_ptr<Spare>& spare)
    {
        {
            const std::scoped_lock lock(spare->mutex);
            if (spare->file || spare->making)
                return;
            spare->making = true;
        }
        async([spare] {
            std::unique_ptr<CTempFile> file;
            try {
                file = std::make_unique<CTempFile>();
                file->ReserveEOF(growthStep);
            } catch (const std::exception& error) {
                qCInfo(ZVLogger) << "No spare temporary file:" << error.what();
                file.reset();
            }
            const std::scoped_lock lock(spare->mutex);
            spare->file = std::move(file);
            spare->making = false;
            spare->made.notify_all();
        });
    }

    /// The prepared file, waiting for it if it is still being made; none if that failed.
    std::unique_ptr<CTempFile> take()
    {
        std::unique_lock lock(mutex);
        made.wait(lock, [&] { return !making; });
        return std::move(file);
    }
};

QString ZVTempFileRack::failureMessage()
{
    return localized(
        "The temporary file could not be resized. Make sure that you have writing permissions and "
        "that there is sufficient free space on the disk used for temporary files");
}

ZVTempFileRack::ZVTempFileRack(qint64 fileLimit)
    : fileLimit_(fileLimit)
    , spare_(std::make_shared<Spare>())
{
    try {
        auto file = std::make_unique<CTempFile>();
        file->ReserveEOF(growthStep);
        files_.push_back(std::move(file));
    } catch (const std::exception&) {
        throw ZVError(failureMessage());
    }
    fileSize_ = growthStep;
    Spare::prepare(spare_);
}

ZVTempFileRack::~ZVTempFileRack()
{
    // A file still being made is deleted by the worker's copy of the slot.
}

void ZVTempFileRack::append(std::span<const std::byte> bytes)
{
    const std::scoped_lock lock(mutex_);
    if (files_.empty())
        throw std::logic_error("The files of this rack were handed over");
    auto& file = *files_.back();
    const qint64 count = std::ssize(bytes);
    // Growth goes ahead of the writer; a step that fails shows in the write that needs it.
    if (pos_ + count > fileSize_) {
        try {
            fileSize_ = std::max(fileSize_ + growthStep, pos_ + count);
            file.ReserveEOF(fileSize_);
        } catch (const std::exception&) {
            fileSize_ = file.GetEOF();
        }
    }
    for (int attempt = 0;; ++attempt) {
        try {
            if (pos_ + count > fileSize_)
                throw ZVError(failureMessage());
            file.WriteBlock(bytes.data(), pos_, count);
            break;
        } catch (const std::exception&) {
            if (attempt == 1) {
                qCWarning(ZVLogger).noquote() << "Error writing to file" << file.path();
                throw ZVError(failureMessage());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            try {
                fileSize_ = std::max(fileSize_, pos_ + count);
                file.ReserveEOF(fileSize_);
            } catch (const std::exception&) {
                fileSize_ = file.GetEOF();
            }
        }
    }
    pos_ += count;
    if (pos_ >= fileLimit_)
        switchFile();
}

void ZVTempFileRack::switchFile()
{
    auto next = spare_->take();
    if (!next)
        throw ZVError(failureMessage());
    files_.back()->SetEOF(pos_);
    files_.push_back(std::move(next));
    Spare::prepare(spare_);
    filePos_ += pos_;
    pos_ = 0;
    fileSize_ = growthStep;
}

void ZVTempFileRack::read(std::span<std::byte> bytes, qint64 offset) const
{
    const std::scoped_lock lock(mutex_);
    qint64 start = 0;
    for (std::size_t index = 0; index < files_.size() && !bytes.empty(); ++index) {
        const bool current = index + 1 == files_.size();
        const qint64 size = current ? pos_ : files_[index]->GetEOF();
        if (offset < start + size) {
            const qint64 count = std::min<qint64>(std::ssize(bytes), start + size - offset);
            files_[index]->ReadBlock(bytes.data(), offset - start, count);
            bytes = bytes.subspan(std::size_t(count));
            offset += count;
        }
        start += size;
    }
    if (!bytes.empty())
        throw ZVError(localized("Generic I/O"));
}

qint64 ZVTempFileRack::size() const
{
    const std::scoped_lock lock(mutex_);
    return filePos_ + pos_;
}

std::vector<std::unique_ptr<CTempFile>> ZVTempFileRack::retrieveFiles(qint64 length)
{
    const std::scoped_lock lock(mutex_);
    std::vector<std::unique_ptr<CTempFile>> kept;
    qint64 start = 0;
    for (std::size_t index = 0; index < files_.size() && start < length; ++index) {
        const bool current = index + 1 == files_.size();
        const qint64 size = current ? pos_ : files_[index]->GetEOF();
        const qint64 keep = std::min(size, length - start);
        if (keep <= 0)
            break;
        files_[index]->SetEOF(keep);
        kept.push_back(std::move(files_[index]));
        start += size;
    }
    files_.clear();
    pos_ = filePos_ = fileSize_ = 0;
    return kept;
}
