#include "platform/system/Log.h"

Q_LOGGING_CATEGORY(ZVLogger, "com.brindlecor.korvane.logging.general", QtInfoMsg)
