#pragma once

#include <QDebug>
#include <QLoggingCategory>

/// The program's log: `qCInfo(ZVLogger) << ...`.
Q_DECLARE_LOGGING_CATEGORY(ZVLogger)
