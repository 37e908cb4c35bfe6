#pragma once

#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

class CTempFile;

/// Room for sample bytes. Threads may read and write it at once as long as their ranges are apart.
/// Failures throw `ZVError`.
class ZVDataFragment {
public:
    virtual ~ZVDataFragment() = default;

    virtual void readData(std::span<std::byte> bytes, qint64 offset) const = 0;
    virtual void writeData(std::span<const std::byte> bytes, qint64 offset) = 0;
    /// All of its bytes where they lie in memory, to be read and written in place as above; else empty.
    virtual std::span<std::byte> memory() { return {}; }
};

/// Places fragments in memory up to the setting `setting::maxRAMUsage`, and in temporary files beyond. Any
/// thread.
class ZVDataFragmentManager {
public:
    /// The size of a huge page of memory.
    static constexpr qint64 largestFragment = 2 << 20;

    static std::unique_ptr<ZVDataFragment> allocate(qint64 size);
    /// One fragment over the contents of the files, in their order.
    static std::unique_ptr<ZVDataFragment> adopt(std::vector<std::unique_ptr<CTempFile>> files);

    /// The memory of the fragments in memory, of the blocks kept ready for them and of what is counted
    /// beside them, which stay within the budget together.
    static qint64 bytesHeld();
    /// Counts memory for sound that is not a fragment's, such as the sounds' summaries, in the budget:
    /// fragments made after it give way to it. Negative when it is let go of.
    static void countBeside(qint64 bytes);

    /// Room kept in the budget for memory that a work under way is yet to take, such as the summary of
    /// a sound still being read, so that the fragments read first do not take it.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() { keep(0); }

        /// No more than the whole budget, which a header claiming an endless sound would pass many
        /// times over, wrapping the count when two such files are read together.
        void keep(qint64 bytes);

    private:
        qint64 bytes_ = 0;
    };

    /// What holds until the person sets a limit: a quarter of the machine's memory.
    static double defaultMegabytes();
};
