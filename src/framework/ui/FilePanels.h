#pragma once

#include <QFileDialog>
#include <QStringList>

/// File panels over a window, as QFileDialog's own functions make them, but made with DialogOver: the
/// window may close while one runs and take the panel along, as when a close that waited for a save goes
/// ahead, and the answer is then nothing. A caller that gets nothing touches nothing of the window, which
/// may be gone. Main thread.

/// The existing files chosen, or nothing.
QStringList chooseFilesToOpen(QWidget* window, const QString& title, const QString& folder,
                              const QString& filter, QFileDialog::Options options = {});
/// The existing file chosen, or nothing.
QString chooseFileToOpen(QWidget* window, const QString& title, const QString& folder, const QString& filter,
                         QFileDialog::Options options = {});
/// The path to save to, a file there confirmed to be replaced, or nothing.
QString choosePathToSave(QWidget* window, const QString& title, const QString& path, const QString& filter,
                         QFileDialog::Options options = {});
/// The existing folder chosen, or nothing.
QString chooseFolder(QWidget* window, const QString& title, const QString& folder);
