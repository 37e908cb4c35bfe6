#pragma once

#include <QtGlobal>

#include <csignal>

#include <sys/resource.h>

/// While it lives, no file takes a byte beyond the given offset, here or in a child process, and
/// `CFile` fails with "Disk full." End it before checking results: a test's log may be a file too.
class FullDisk {
public:
    explicit FullDisk(qint64 bytesPerFile = 0)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit limit{rlim_t(bytesPerFile), previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &previous_); }
    Q_DISABLE_COPY_MOVE(FullDisk)

private:
    rlimit previous_{};
};
