#include "framework/formats/ZVGenericFormat.h"

#include "framework/core/Strings.h"
#include "framework/formats/ZVGenericReader.h"
#include "framework/formats/ZVGenericWriter.h"

ZVGenericFormat::ZVGenericFormat(std::shared_ptr<const CFilePlug> plug, CFormatDescriptor descriptor)
    : plug_(std::move(plug))
    , descriptor_(std::move(descriptor))
{
}

ZVGenericFormat::ZVGenericFormat(const std::shared_ptr<const CFilePlug>& plug)
    : ZVGenericFormat(plug, plug->GetFormats().at(0))
{
}

QString ZVGenericFormat::localizedFormatName() const
{
    return localized(descriptor_.description);
}

ZVSoundFormat::Properties ZVGenericFormat::properties() const
{
    return {.canWrite = plug_->DoSaveSound(descriptor_), .canMultiChannel = false, .maximalChannels = 2};
}

std::unique_ptr<ZVSoundFormatReader> ZVGenericFormat::reader() const
{
    return std::make_unique<ZVGenericReader>(*this, *plug_);
}

std::unique_ptr<ZVSoundFormatWriter> ZVGenericFormat::writer() const
{
    return plug_->DoSaveSound(descriptor_) ? std::make_unique<ZVGenericWriter>(*this) : nullptr;
}

QStringList ZVGenericFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    auto losses = ZVSoundFormat::lossesFor(tracks, metadata) + cannotRepresentEditsForTracks(tracks);
    losses.removeDuplicates();
    return losses;
}
