#include "framework/formats/ZVSoundFormatManager.h"

#include "framework/core/CFile.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"

#include <QFileInfo>

namespace {

using Signature = ZVSoundFormat::Signature;

QByteArray bytesAt(const CFile& file, qint64 position)
{
    QByteArray bytes(64, 0);
    bytes.truncate(file.ReadBlockUpTo(bytes.data(), position, bytes.size()));
    return bytes;
}

/// Taggers put an ID3 tag in front of any kind of file.
qint64 leadingTagLength(const QByteArray& head)
{
    constexpr int headerLength = 10;
    if (head.size() < headerLength || !head.startsWith("ID3") || head[3] < 2 || head[3] > 4)
        return 0;
    qint64 length = 0;
    for (const char byte : head.mid(6, 4))
        length = length << 7 | (byte & 0x7F);
    const bool hasFooter = head[3] == 4 && head[5] & 0x10;
    return length + (hasFooter ? 2 : 1) * headerLength;
}

QByteArray headOf(const QString& path)
{
    // Opening a pipe or a device could wait for ever.
    if (!QFileInfo(path).isFile())
        return {};
    try {
        const CFile file(path);
        return bytesAt(file, leadingTagLength(bytesAt(file, 0)));
    } catch (const ZVError&) {
        return {};
    }
}

const ZVSoundFormat* firstOf(const ZVSoundFormatManager::Formats& formats)
{
    return formats.empty() ? nullptr : formats.front();
}

} // namespace

ZVSoundFormatManager& ZVSoundFormatManager::sharedInstance()
{
    // Never destroyed: at exit the code of a plug-in's formats may be gone already.
    static auto* manager = new ZVSoundFormatManager;
    return *manager;
}

void ZVSoundFormatManager::addFormat(std::unique_ptr<ZVSoundFormat> format)
{
    const std::scoped_lock lock(mutex_);
    if (format)
        formats_.push_back(std::move(format));
}

ZVSoundFormatManager::Formats
ZVSoundFormatManager::formatsWhere(const std::function<bool(const ZVSoundFormat&)>& wanted) const
{
    const std::scoped_lock lock(mutex_);
    Formats found;
    for (const auto& format : formats_) {
        if (wanted(*format))
            found.push_back(format.get());
    }
    return found;
}

const ZVSoundFormat* ZVSoundFormatManager::formatForFile(const QString& path) const
{
    const QString extension = CFileRec(path).GetNameEnd();
    const QByteArray head = headOf(path);

    // The name decides unless the contents contradict it; then a format that recognises them does.
    // Failing that it is the name again, whose reader can best say what is wrong.
    const auto rank = [&](const ZVSoundFormat* format) {
        const Signature signature = format->checkSignature(head);
        if (format->validExtensions().contains(extension))
            return signature == Signature::Differs ? 1 : 3;
        return signature == Signature::Matches ? 2 : 0;
    };
    const Formats readable = formatsWhere([](const auto& format) { return format.properties().canRead; });
    const auto best = std::ranges::max_element(readable, {}, rank);
    return best != readable.end() && rank(*best) > 0 ? *best : nullptr;
}

const ZVSoundFormat* ZVSoundFormatManager::formatForExtension(const QString& extension) const
{
    return firstOf(formatsWhere([&](const auto& format) {
        return format.validExtensions().contains(extension, Qt::CaseInsensitive);
    }));
}

const ZVSoundFormat* ZVSoundFormatManager::formatForName(const QString& name) const
{
    return firstOf(formatsWhere([&](const auto& format) { return format.formatName() == name; }));
}

const ZVSoundFormat* ZVSoundFormatManager::defaultFormat() const
{
    const QString name = defaults().stringForKey(setting::defaultFormat);
    return firstOf(formatsWhere(
        [&](const auto& format) { return format.properties().canWrite && format.formatName() == name; }));
}

ZVSoundFormatManager::Formats ZVSoundFormatManager::allWritableFormats() const
{
    return formatsWhere([](const auto& format) { return format.properties().canWrite; });
}

QStringList ZVSoundFormatManager::allFormatTypes() const
{
    QStringList extensions;
    for (const auto* format : formatsWhere([](const auto& format) { return format.properties().canRead; }))
        extensions += format->validExtensions();
    extensions.removeDuplicates();
    return extensions;
}

ZVSoundFormatManager::Opened ZVSoundFormatManager::readFile(const QString& path, ZVProcessing& task) const
{
    const QFileInfo file(path);
    if (!file.isReadable())
        throw ZVError::errorWithCode(file.exists() ? EACCES : ENOENT);

    const ZVSoundFormat* format = file.isFile() ? formatForFile(path) : nullptr;
    const auto reader = format ? format->reader() : nullptr;
    if (!reader)
        throw ZVError(
            localized("The file '%@' is not in a sound format that Korvane Vell knows.", file.fileName()));
    return {format, reader->readSoundFromFile(path, task)};
}
