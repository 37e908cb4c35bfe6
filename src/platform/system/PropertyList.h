#pragma once

#include <QVariant>

#include <optional>

// A property list is a QVariant holding a bool, a number, a QString, a QByteArray, a QDateTime, or a
// QVariantList or QVariantMap of those.

/// Reads the XML or the binary form; nothing if the data is damaged.
std::optional<QVariant> parsePropertyList(const QByteArray& data);

/// Nothing if the file is missing or damaged.
std::optional<QVariant> readPropertyList(const QString& path);

/// The XML form. Entries that a property list cannot hold are left out.
QByteArray serializePropertyList(const QVariant& list);

/// Deep equality in which numbers compare by value, whatever their types.
bool equalPropertyLists(const QVariant& left, const QVariant& right);
