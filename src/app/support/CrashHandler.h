#pragma once

#include <QString>

/// Where crash logs are written: "Crash Reports" in the state folder, readable by the person alone.
QString crashLogFolder();

/// From now on, a crash writes the program's name and version, the signal, the time and a backtrace to a
/// new file "<name>-<time>-<process>.crash" in the folder, and the signal then takes its course. Call
/// it once, early, on the main thread.
void installCrashHandler(const QString& folder, const QString& applicationName, const QString& version);
