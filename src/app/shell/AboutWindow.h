#pragma once

#include <QIcon>

/// The program's icon, drawn at any size.
QIcon applicationIcon();
/// Its pictures at the sizes a window's icon is shown at.
QIcon applicationWindowIcon();

/// Shows the program's name and version, or brings that window to the front.
void showAboutWindow();
