#include "app/formats/chunks/ForeignCodecs.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/codecs/Codecs.h"

#include <mutex>

namespace foreignCodecs {
namespace {

std::mutex mutex;
Reader installed;

} // namespace

void install(Reader reader)
{
    const std::scoped_lock lock(mutex);
    installed = std::move(reader);
}

SoundFile read(const QString& path, ZVProcessing& task, const char* refusal)
{
    Reader reader;
    {
        const std::scoped_lock lock(mutex);
        reader = installed;
    }
    if (!reader)
        throw ZVError(localized(refusal));
    try {
        return reader(path, task);
    } catch (const CodecError&) {
        throw ZVError(localized(refusal));
    }
}

} // namespace foreignCodecs
