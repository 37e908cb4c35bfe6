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

ZVSoundFormatManager::Formats ZVSoundFormatManager::readersForFile(const QString& path) const
{
    const QString extension = CFileRec(path).GetNameEnd().toLower();
    const QByteArray head = headOf(path);

    // Contents that plainly name a format outweigh the name, unless the named format is of their family
    // and so still resembles them, as an .m4a file whose MPEG-4 brand is that of .mp4 does. Next comes a
    // name that the contents say nothing against, then a format that they only resemble, and last a name
    // that they contradict, whose reader can best say what is wrong.
    const auto rank = [&](const ZVSoundFormat* format) {
        const Signature signature = format->checkSignature(head);
        const bool named = format->validExtensions().contains(extension, Qt::CaseInsensitive);
        switch (signature) {
        case Signature::Matches: return named ? 6 : 4;
        case Signature::Resembles: return named ? 5 : 2;
        case Signature::Unknown: return named ? 3 : 0;
        case Signature::Differs: return named ? 1 : 0;
        }
        return 0;
    };
    Formats readable = formatsWhere([](const auto& format) { return format.properties().canRead; });
    std::erase_if(readable, [&](const ZVSoundFormat* format) { return rank(format) == 0; });
    // Among equals, the order of registration.
    std::ranges::stable_sort(readable, std::greater{}, rank);
    return readable;
}

const ZVSoundFormat* ZVSoundFormatManager::formatForFile(const QString& path) const
{
    return firstOf(readersForFile(path));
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

    const Formats candidates = file.isFile() ? readersForFile(path) : Formats{};
    if (candidates.empty() || !candidates.front()->reader())
        throw ZVError(
            localized("The file '%@' is not in a sound format that Korvane Vell knows.", file.fileName()));
    const ZVSoundFormat* chosen = candidates.front();
    try {
        return {chosen, chosen->reader()->readSoundFromFile(path, task)};
    } catch (const ZVError&) {
        // The contents may yet belong to a format that the name did not choose; if not, the first reader
        // says what is wrong.
        const QByteArray head = headOf(path);
        const auto other = std::ranges::find_if(candidates, [&](const ZVSoundFormat* format) {
            const Signature signature = format->checkSignature(head);
            return format != chosen && (signature == Signature::Matches || signature == Signature::Resembles);
        });
        if (other != candidates.end())
            if (const auto reader = (*other)->reader())
                try {
                    return {*other, reader->readSoundFromFile(path, task)};
                } catch (const ZVError&) {
                }
        throw;
    }
}
