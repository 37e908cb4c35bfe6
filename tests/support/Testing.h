#pragma once

// What nearly every test needs.

#include <QString>
#include <QTest>

#include <gmock/gmock.h>

/// Serves events until the condition holds; false if it still does not after a generous time.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, 30'000);
}

/// Keeps every library that is loaded now mapped until the process ends, so that what one keeps until
/// exit is neither freed by nobody nor reported as a leak of an unknown module once it is unloaded.
void keepLibrariesLoaded();

inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
