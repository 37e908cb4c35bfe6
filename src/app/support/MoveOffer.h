#pragma once

#include <QString>

/// At the start: a released copy that runs from outside the Applications folders (~/Applications, and
/// /opt through pkexec) offers to move itself there, then ends and starts again from there. Declining
/// with the box ticked ends the offers. Main thread; when it moves, the program ends.
void OfferMoveToApplicationsFolder();

/// Whether a program runs from inside the folder.
bool IsApplicationAtPathRunning(const QString& path);

/// The user's own Applications folder and the system's.
QString userApplicationsFolder();
QString systemApplicationsFolder();
