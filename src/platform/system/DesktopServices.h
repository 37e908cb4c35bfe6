#pragma once

#include <QString>

#include <memory>

// Services of the desktop, reached over D-Bus. Any thread. None of them waits or fails: where the
// desktop lacks a service, nothing happens.

/// Moves a file or folder to the desktop's Trash; false if it could not go there, and then it stays.
/// `trashed` gets where it went.
bool moveToTrash(const QString& path, QString* trashed = nullptr);

/// Shows a notice outside the program's windows. The texts are plain.
void postNotification(const QString& title, const QString& body);

/// Keeps the machine from going to sleep for being idle, for as long as the guard lives.
class SleepInhibitor {
public:
    explicit SleepInhibitor(const QString& reason);
    ~SleepInhibitor();
    Q_DISABLE_COPY_MOVE(SleepInhibitor)

private:
    struct Request;
    std::shared_ptr<Request> request_;
};
