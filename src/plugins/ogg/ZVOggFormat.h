#pragma once

#include "framework/formats/ZVGenericFormat.h"

/// Ogg Vorbis files, with their comments. Markers and artwork are not kept.
class ZVOggFormat final : public ZVGenericFormat {
public:
    ZVOggFormat();

    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;
    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;
};
