#pragma once

#include <QIcon>

QIcon applicationIcon();

/// Shows the program's name and version, or brings that window to the front.
void showAboutWindow();
