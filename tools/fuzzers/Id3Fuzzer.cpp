// ID3v2 tags: the frame parser and the conversion to metadata.

#include "Fuzzing.h"

#include "framework/core/Cid3Header.h"
#include "framework/core/ZVid3Converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareFuzzing();
    const QByteArray bytes = bytesOf(data, size);
    (void)Cid3Header::TagSize(bytes);
    CIOHandle stream(bytes);
    Cid3Header tag;
    try {
        if (tag.ParseFromStream(stream)) {
            Metadata metadata;
            ZVid3Converter::extractMetadata(metadata, tag);
        }
        (void)ZVid3Converter::tagsFromRawData(bytes);
    } catch (const ZVError&) {
    }
    return 0;
}
