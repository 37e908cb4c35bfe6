#include "framework/model/ZVDataFragment.h"

#include "framework/core/CTempFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr double megabyte = 1 << 20;

/// Of the fragments in memory, and of what counts beside them.
std::atomic<qint64> bytesInMemory = 0;

/// Freed by `std::free`, or given back to the blocks of a huge page.
using Memory = std::unique_ptr<std::byte, void (*)(void*)>;

constexpr qint64 hugePage = ZVDataFragmentManager::largestFragment;

double budgetBytes()
{
    return defaults().floatForKey(setting::maxRAMUsage, ZVDataFragmentManager::defaultMegabytes()) * megabyte;
}

/// Blocks of a huge page carved from large mappings. Mapping, trimming and marking each block on its own
/// would take the lock of the address space for writing three times a block, and every such call waits
/// for the workers touching other blocks, who hold that lock for reading; an hour of sound is some six
/// hundred blocks. A block let go of hands its memory back to the system and keeps its place for the next;
/// a run whose blocks are all let go of goes back whole, but for one kept for the next blocks.
class HugePageBlocks {
public:
    static HugePageBlocks& shared()
    {
        // Never destroyed: a worker may still be freeing while the program's statics go at exit.
        static auto& blocks = *new HugePageBlocks;
        return blocks;
    }

    std::byte* take()
    {
        {
            const std::scoped_lock lock(mutex_);
            if (!free_.empty()) {
                std::byte* block = free_.back();
                free_.pop_back();
                if (freeInRun_.find(runOf(block))->second-- == blocksPerRun)
                    --wholeRuns_;
                ASAN_UNPOISON_MEMORY_REGION(block, hugePage);
                return block;
            }
        }
        std::byte* const start = mapRun();
        try {
            const std::scoped_lock lock(mutex_);
            // Room for every block there is, so that letting one go never needs memory.
            free_.reserve(std::size_t(std::ssize(freeInRun_) + 1) * std::size_t(blocksPerRun));
            freeInRun_[start] = blocksPerRun - 1;
            for (qint64 index = blocksPerRun - 1; index > 0; --index)
                free_.push_back(start + index * hugePage);
            // Only once nothing can fail, since a run given back on a failure must not stay watched for
            // whatever is mapped there next; and before the lock lets other threads take its blocks.
            ASAN_POISON_MEMORY_REGION(start + hugePage, runSize - hugePage);
        } catch (...) {
            munmap(start, std::size_t(runSize));
            throw;
        }
        return start;
    }

    void give(std::byte* block)
    {
        // Only the pages go; the place stays reserved, and reads as zeros if touched again.
        madvise(block, hugePage, MADV_DONTNEED);
        // The sanitizer, when there is one, reports any use of a block let go of.
        ASAN_POISON_MEMORY_REGION(block, hugePage);
        std::byte* const run = runOf(block);
        {
            const std::scoped_lock lock(mutex_);
            free_.push_back(block);
            const auto counted = freeInRun_.find(run);
            if (++counted->second < blocksPerRun)
                return;
            if (wholeRuns_ == 0) {
                wholeRuns_ = 1;
                return;
            }
            freeInRun_.erase(counted);
            std::erase_if(free_, [&](std::byte* each) { return runOf(each) == run; });
        }
        // Whatever is mapped there next is not the sanitizer's to watch.
        ASAN_UNPOISON_MEMORY_REGION(run, runSize);
        munmap(run, std::size_t(runSize));
    }

private:
    static constexpr qint64 blocksPerRun = 32;
    static constexpr qint64 runSize = blocksPerRun * hugePage;

    static std::byte* runOf(std::byte* block)
    {
        return block - qint64(reinterpret_cast<std::uintptr_t>(block) % std::uintptr_t(runSize));
    }

    /// A run of blocks, on a boundary of its own size, so that each block knows its run.
    static std::byte* mapRun()
    {
        void* const mapped = mmap(nullptr, std::size_t(2 * runSize), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw ZVError::errorWithCode(ENOMEM);
        auto* const bytes = static_cast<std::byte*>(mapped);
        const auto lead = std::size_t(
            (runSize - qint64(reinterpret_cast<std::uintptr_t>(bytes) % std::uintptr_t(runSize))) % runSize);
        if (lead > 0)
            munmap(bytes, lead);
        munmap(bytes + lead + runSize, std::size_t(runSize) - lead);
        madvise(bytes + lead, std::size_t(runSize), MADV_HUGEPAGE);
        return bytes + lead;
    }

    std::mutex mutex_;
    std::vector<std::byte*> free_;
    /// Of every run mapped.
    std::map<std::byte*, qint64> freeInRun_;
    /// Runs of which every block is free.
    int wholeRuns_ = 0;
};

void giveBlock(void* block)
{
    HugePageBlocks::shared().give(static_cast<std::byte*>(block));
}

Memory hugePageMemory()
{
    return {HugePageBlocks::shared().take(), &giveBlock};
}

/// Memory let go of on the main thread is freed on a worker: an hour of sound is some six hundred
/// blocks, and handing them back to the system would hold up the window for tens of milliseconds. One
/// worker frees all that comes while it is at it: starting a thread maps its stack, which would wait on
/// the system's lock of the address space for the blocks being unmapped meanwhile.
void freeSoon(Memory bytes)
{
    if (!isMainThread())
        return;
    // Never destroyed: a worker may still be freeing while the program's statics go at exit.
    struct Pending {
        std::mutex mutex;
        std::vector<Memory> blocks;
        bool freeing = false;
    };
    static Pending& pending = *new Pending;
    {
        const std::scoped_lock lock(pending.mutex);
        pending.blocks.push_back(std::move(bytes));
        if (std::exchange(pending.freeing, true))
            return;
    }
    async([] {
        std::unique_lock lock(pending.mutex);
        while (!pending.blocks.empty()) {
            std::vector<Memory> freed;
            freed.swap(pending.blocks);
            // Freed with the lock let go of, so that the main thread never waits for it.
            lock.unlock();
            freed.clear();
            lock.lock();
        }
        pending.freeing = false;
    });
}

/// Blocks of a huge page whose memory the system has already handed over. The system zeroes, and under
/// some hypervisors first maps, every page at its first touch, which costs as much as filling it with
/// samples; so a worker touches a few blocks ahead of the fragments that take them, and blocks let go
/// of are kept for the next ones. It keeps only what the budget of memory for sound leaves room for.
class ReadyBlocks {
public:
    static ReadyBlocks& shared()
    {
        // Never destroyed: a worker may still be filling it while the program's statics go at exit.
        static auto& blocks = *new ReadyBlocks;
        return blocks;
    }

    /// Null when none is ready; then another is made ready for the next time.
    Memory take()
    {
        Memory block(nullptr, &std::free);
        {
            const std::scoped_lock lock(mutex_);
            if (!ready_.empty()) {
                block = std::move(ready_.back());
                ready_.pop_back();
                bytesReady_ -= hugePage;
            }
        }
        fill();
        return block;
    }

    /// False when it keeps enough already, or the budget has no room for it.
    bool keep(Memory& block)
    {
        {
            const std::scoped_lock lock(mutex_);
            if (hasRoom()) {
                ready_.push_back(std::move(block));
                bytesReady_ += hugePage;
                return true;
            }
        }
        trim();
        return false;
    }

    /// Lets go of the blocks beyond what the budget leaves beside the memory in use, which may have grown
    /// since they were made, or the budget shrunk.
    void trim()
    {
        std::vector<Memory> surplus;
        {
            const std::scoped_lock lock(mutex_);
            while (!ready_.empty() && isPastBudget()) {
                surplus.push_back(std::move(ready_.back()));
                ready_.pop_back();
                bytesReady_ -= hugePage;
            }
        }
        for (Memory& block : surplus)
            freeSoon(std::move(block));
    }

    /// Of the blocks ready and those being made.
    qint64 bytesReady()
    {
        const std::scoped_lock lock(mutex_);
        return bytesReady_;
    }

private:
    static constexpr qint64 most = 8;
    static constexpr int mostFillers = 3;

    bool hasRoom() const
    {
        return bytesReady_ < most * hugePage
               && double(bytesInMemory + bytesReady_ + hugePage) <= budgetBytes();
    }

    bool isPastBudget() const { return double(bytesInMemory + bytesReady_) > budgetBytes(); }

    /// Starts another worker, unless enough are at work: one touches memory more slowly than a reading
    /// fills it.
    void fill()
    {
        {
            const std::scoped_lock lock(mutex_);
            if (fillers_ >= mostFillers || !hasRoom())
                return;
            ++fillers_;
        }
        async([this] {
            for (;;) {
                {
                    // A block counts from before it is made, so that those being made never pass the room.
                    const std::scoped_lock lock(mutex_);
                    if (!hasRoom()) {
                        --fillers_;
                        return;
                    }
                    bytesReady_ += hugePage;
                }
                Memory block(nullptr, &std::free);
                try {
                    block = hugePageMemory();
                } catch (const ZVError&) {
                    // A fragment that needs the memory will say so.
                }
                // Touched by hand: a fault takes only the lock of its own mapping, where asking the system
                // to fill the block would hold the lock of the whole address space, which the heap's
                // growing on the other threads then waits for.
                if (block) {
                    for (qint64 page = 0; page < hugePage; page += 4096)
                        static_cast<volatile std::byte*>(block.get())[page] = std::byte{};
                }
                const std::scoped_lock lock(mutex_);
                // Fragments may have taken the room while the block was made.
                if (!block || isPastBudget()) {
                    bytesReady_ -= hugePage;
                    --fillers_;
                    return;
                }
                ready_.push_back(std::move(block));
            }
        });
    }

    std::mutex mutex_;
    std::vector<Memory> ready_;
    /// Of the blocks ready and those being made.
    qint64 bytesReady_ = 0;
    int fillers_ = 0;
};

Memory allocateMemory(qint64 size)
{
    // Most of the time that reading a long sound takes would otherwise go to faults of small pages.
    if (size > hugePage / 8 * 7 && size <= hugePage) {
        Memory ready = ReadyBlocks::shared().take();
        return ready ? std::move(ready) : hugePageMemory();
    }
    void* bytes = std::malloc(std::size_t(size));
    if (!bytes)
        throw ZVError::errorWithCode(ENOMEM);
    return {static_cast<std::byte*>(bytes), &std::free};
}

/// Blocks of a huge page are kept ready for new fragments, as far as there is room.
void release(Memory bytes, qint64 size)
{
    // Once the program is ending, whatever is left goes at once.
    if (!bytes || !QCoreApplication::instance())
        return;
    if (size > hugePage / 8 * 7 && size <= hugePage && ReadyBlocks::shared().keep(bytes))
        return;
    freeSoon(std::move(bytes));
}

/// Its size counts in `bytesInMemory` from before it is made.
class ZVRAMDataFragment final : public ZVDataFragment {
public:
    explicit ZVRAMDataFragment(qint64 size)
        : bytes_(allocateMemory(size))
        , size_(size)
    {
    }
    ~ZVRAMDataFragment() override
    {
        bytesInMemory -= size_;
        release(std::move(bytes_), size_);
    }

    void readData(std::span<std::byte> bytes, qint64 offset) const override
    {
        std::memcpy(bytes.data(), bytes_.get() + offset, bytes.size());
    }
    void writeData(std::span<const std::byte> bytes, qint64 offset) override
    {
        std::memcpy(bytes_.get() + offset, bytes.data(), bytes.size());
    }
    std::span<std::byte> memory() override { return {bytes_.get(), std::size_t(size_)}; }

private:
    Memory bytes_;
    qint64 size_;
};

/// A temporary file divided into slots of one size, so that any free slot serves the next fragment.
/// It lives as long as one of them is in use.
class SlotFile {
public:
    explicit SlotFile(qint64 slotSize)
        : slotSize_(slotSize)
    {
    }

    static std::shared_ptr<SlotFile> forSize(qint64 size)
    {
        static std::mutex mutex;
        static std::map<qint64, std::weak_ptr<SlotFile>> files;

        qint64 slotSize = 8192;
        while (slotSize < size)
            slotSize *= 4;

        const std::scoped_lock lock(mutex);
        auto file = files[slotSize].lock();
        if (!file)
            files[slotSize] = file = std::make_shared<SlotFile>(slotSize);
        return file;
    }

    CTempFile& file() { return file_; }

    qint64 takeSlot()
    {
        const std::scoped_lock lock(mutex_);
        if (freeSlots_.empty())
            return std::exchange(end_, end_ + slotSize_);
        // The lowest first: a slot that a full disk refused must not hide those that have their space.
        return freeSlots_.extract(freeSlots_.begin()).value();
    }

    void freeSlot(qint64 offset)
    {
        const std::scoped_lock lock(mutex_);
        freeSlots_.insert(offset);
    }

private:
    const qint64 slotSize_;
    CTempFile file_;
    std::mutex mutex_;
    std::set<qint64> freeSlots_;
    qint64 end_ = 0;
};

class ZVDiskDataFragment final : public ZVDataFragment {
public:
    explicit ZVDiskDataFragment(qint64 size)
        : slots_(SlotFile::forSize(size))
        , start_(slots_->takeSlot())
    {
    }
    ~ZVDiskDataFragment() override { slots_->freeSlot(start_); }

    void readData(std::span<std::byte> bytes, qint64 offset) const override
    {
        slots_->file().ReadBlock(bytes.data(), start_ + offset, std::ssize(bytes));
    }
    void writeData(std::span<const std::byte> bytes, qint64 offset) override
    {
        slots_->file().WriteBlock(bytes.data(), start_ + offset, std::ssize(bytes));
    }

private:
    std::shared_ptr<SlotFile> slots_;
    qint64 start_;
};

class ZVFileDataFragment final : public ZVDataFragment {
public:
    explicit ZVFileDataFragment(std::vector<std::unique_ptr<CTempFile>> files)
    {
        for (auto& file : files) {
            const qint64 size = file->GetEOF();
            files_.push_back({std::move(file), size});
        }
    }

    void readData(std::span<std::byte> bytes, qint64 offset) const override
    {
        for (const auto& [file, size] : files_) {
            const qint64 count = std::min<qint64>(std::ssize(bytes), size - offset);
            if (count > 0) {
                file->ReadBlock(bytes.data(), offset, count);
                bytes = bytes.subspan(std::size_t(count));
            }
            offset = std::max<qint64>(offset - size, 0);
        }
        // What lies beyond the files was never written: a read of it is a fault, not silence.
        if (!bytes.empty()) {
            qCWarning(ZVLogger) << "Try to read beyond boundaries of a file fragment";
            throw ZVError(localized("Generic I/O"));
        }
    }
    void writeData(std::span<const std::byte>, qint64) override
    {
        throw std::logic_error("Not allowed to write into a file fragment!!");
    }

private:
    struct File {
        std::unique_ptr<CTempFile> file;
        qint64 size;
    };
    std::vector<File> files_;
};

} // namespace

std::unique_ptr<ZVDataFragment> ZVDataFragmentManager::allocate(qint64 size)
{
    // Counted before the memory is taken, so that no block is made ready in the room that it needs.
    if (double(bytesInMemory += size) <= budgetBytes()) {
        std::unique_ptr<ZVDataFragment> fragment;
        try {
            fragment = std::make_unique<ZVRAMDataFragment>(size);
        } catch (...) {
            bytesInMemory -= size;
            throw;
        }
        ReadyBlocks::shared().trim();
        return fragment;
    }
    bytesInMemory -= size;
    return std::make_unique<ZVDiskDataFragment>(size);
}

void ZVDataFragmentManager::countBeside(qint64 bytes)
{
    bytesInMemory += bytes;
    // Ready blocks make way for it.
    if (bytes > 0)
        ReadyBlocks::shared().trim();
}

void ZVDataFragmentManager::Reservation::keep(qint64 bytes)
{
    bytes = std::min(bytes, qint64(budgetBytes()));
    countBeside(bytes - bytes_);
    bytes_ = bytes;
}

qint64 ZVDataFragmentManager::bytesHeld()
{
    return bytesInMemory + ReadyBlocks::shared().bytesReady();
}

std::unique_ptr<ZVDataFragment> ZVDataFragmentManager::adopt(std::vector<std::unique_ptr<CTempFile>> files)
{
    return std::make_unique<ZVFileDataFragment>(std::move(files));
}

double ZVDataFragmentManager::defaultMegabytes()
{
    static const double quarter =
        double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE)) / megabyte / 4;
    return quarter;
}
