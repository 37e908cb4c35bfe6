#pragma once

// Typing into dialogs as a person does, key by key.

#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

/// Types a number into each visible number field below `root` that is enabled, with real keys: all of
/// it selected, the figures, then Tab. Returns the accessible names of those that did not then show the
/// typed number, or that took a value before the typing was done. With `stored`, which gives a bound value by
/// its key, a field that stands in a widget named after a key must also have changed that value. The window
/// of `root` must be shown.
QStringList numberFieldsThatMistype(QWidget* root,
                                    const std::function<QVariant(const QString& key)>& stored = {});
