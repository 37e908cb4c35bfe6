#pragma once

#include <QIcon>

/// The icon resources/icons/<name>.svg, sharp at any size, with its "currentColor" in the text colour
/// of the moment, or in `color` if one is given.
QIcon tintedIcon(const QString& name, const QColor& color = {});
