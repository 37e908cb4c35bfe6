#include "platform/codecs/Codecs.h"

#include <algorithm>

extern "C" {
#include <libavutil/error.h>
}

namespace {

constexpr CodecInfo knownCodecs[] = {
    {codec::aLaw, "A-Law 2:1", "pcm_alaw", 1, 1},        {codec::muLaw, "µ-Law 2:1", "pcm_mulaw", 1, 1},
    {codec::ima4, "IMA 4:1", "adpcm_ima_qt", 34, 64, 2}, {codec::mace3, "MACE 3:1", "mace3", 2, 6, 2},
    {codec::mace6, "MACE 6:1", "mace6", 1, 6, 2},        {codec::gsm, "GSM 6.10", "gsm", 33, 160, 1},
};

std::string textFor(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE];
    return av_make_error_string(text, sizeof text, status);
}

} // namespace

std::optional<CodecInfo> codecInfo(CodecID id)
{
    const auto found = std::ranges::find(knownCodecs, id, &CodecInfo::id);
    return found == std::end(knownCodecs) ? std::nullopt : std::optional(*found);
}

CodecError::CodecError(int status)
    : std::runtime_error(textFor(status))
    , status_(status)
{
}
