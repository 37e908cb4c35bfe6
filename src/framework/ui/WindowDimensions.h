#pragma once

#include <QString>

class QWidget;

/// Stores a window's content rectangle in the settings, as x, y, width and height.
void saveDimensionsToPrefs(const QWidget& window, const QString& key);

/// Restores what was stored, if anything: the position, unless it is on no screen any more, and the
/// size in the directions given.
void loadDimensionsFromPrefs(QWidget& window, const QString& key,
                             Qt::Orientations sizes = Qt::Horizontal | Qt::Vertical);
