#pragma once

#include <QString>
#include <QVariant>

/// Fills a text's printf-style placeholders ("%@", "%d", "%0.01f", "%2$@", "%%") with the arguments,
/// never by the locale. A placeholder without an argument stays as it is.
QString formatText(const QString& pattern, const QVariantList& arguments);

/// The string table's text for a key, or the key itself. Any thread.
QString localized(const QString& key);

template <typename... Arguments>
QString localized(const QString& key, const Arguments&... arguments)
{
    const auto toVariant = []<typename Type>(const Type& argument) {
        if constexpr (std::is_integral_v<Type>)
            return QVariant(qlonglong(argument));
        else
            return QVariant(argument);
    };
    return formatText(localized(key), {toVariant(arguments)...});
}
