#include "framework/core/ZVError.h"

#include "framework/core/Strings.h"

#include <system_error>

namespace {

QString textForCode(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT: return localized("Disk full.");
    case EMLINK: return localized("Directory full.");
    case EFBIG: return localized("Error 95");
    case EPERM:
    case EACCES: return localized("Permission denied.");
    case EIO: return localized("Generic I/O");
    default:
        if (systemError <= 0)
            return localized("Generic Error");
        return QString::fromStdString(std::generic_category().message(systemError)) + '.';
    }
}

} // namespace

ZVError::ZVError(const QString& message, int code, QString domain)
    : std::runtime_error(message.toStdString())
    , domain_(std::move(domain))
    , code_(code)
{
}

ZVError ZVError::errorWithCode(int systemError)
{
    return ZVError(textForCode(systemError), systemError);
}

ZVError ZVError::from(const std::exception& exception)
{
    if (const auto* own = dynamic_cast<const ZVError*>(&exception))
        return *own;
    if (const auto* system = dynamic_cast<const std::system_error*>(&exception))
        return errorWithCode(system->code().value());
    if (dynamic_cast<const std::bad_alloc*>(&exception))
        return errorWithCode(ENOMEM);
    return ZVError(localized(QString::fromUtf8(exception.what())));
}
