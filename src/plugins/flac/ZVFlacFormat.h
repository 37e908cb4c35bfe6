#pragma once

#include "framework/formats/ZVGenericFormat.h"

/// FLAC files, with their comments and front cover. Markers are not kept.
class ZVFlacFormat final : public ZVGenericFormat {
public:
    ZVFlacFormat();

    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;
    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;
};
