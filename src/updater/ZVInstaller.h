#pragma once

#include <string>

/// Waits for the program to end after an update, then starts the copy that the update put in place,
/// whose path the program left in its settings. It shows nothing; what it does goes to the system log.
class ZVInstaller {
public:
    /// The process to wait for, and the settings file of the program it runs.
    ZVInstaller(int processId, std::string settingsFile);

    /// Waits at most `seconds`; answers the exit status of the relauncher.
    int run(int seconds = 30);

private:
    /// The path under `setting::installNewApplicationLocation`, or empty.
    std::string newApplicationLocation() const;
    bool launch(const std::string& folder) const;

    int processId_;
    std::string settingsFile_;
};

/// One line at the info level.
void logLine(const std::string& text);

/// Copies the program's folder to the destination beside it first, then swaps it in, so that a failure
/// leaves the destination as it was; a copy already there is removed once the new one stands. Answers
/// the exit status: 0 when it moved.
int moveBundle(const std::string& source, const std::string& destination);
