#pragma once

#include "framework/formats/CFilePlug.h"
#include "framework/formats/ZVSoundFormat.h"

/// A format that reads and writes through a plug. It saves at most two channels, and only the mix.
/// A subclass adds the signature, the settings dialog and what else a save loses.
class ZVGenericFormat : public ZVSoundFormat {
public:
    ZVGenericFormat(std::shared_ptr<const CFilePlug> plug, CFormatDescriptor descriptor);
    /// The plug's first format.
    explicit ZVGenericFormat(const std::shared_ptr<const CFilePlug>& plug);

    const CFilePlug& plug() const { return *plug_; }
    const CFormatDescriptor& descriptor() const { return descriptor_; }

    QString formatName() const override { return descriptor_.name; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return descriptor_.extensions; }
    Properties properties() const override;
    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

private:
    std::shared_ptr<const CFilePlug> plug_;
    CFormatDescriptor descriptor_;
};
