#include "framework/formats/ZVStreamDecoderManager.h"

ZVStreamDecoderManager& ZVStreamDecoderManager::manager()
{
    static ZVStreamDecoderManager shared;
    return shared;
}

auto ZVStreamDecoderManager::decoderForStream(const QByteArray& firstBytes, const QUrl& url,
                                              const QVariantMap& headers) const -> Choice
{
    using enum ZVStreamDecoder::Recognition;

    const auto candidates = entries();
    bool needMore = false;
    for (const auto& candidate : candidates) {
        const auto recognition = candidate.recognize(firstBytes, url, headers);
        needMore |= recognition == NeedMore;
        if (recognition == Yes) {
            if (auto decoder = candidate.start(firstBytes))
                return {std::move(decoder)};
        }
    }
    if (needMore || candidates.empty())
        return {.needMore = needMore};

    const auto fallback = std::ranges::find(candidates, Role::Fallback, &Entry::role);
    return {(fallback != candidates.end() ? *fallback : candidates.back()).start(firstBytes)};
}

std::unique_ptr<ZVStreamDecoder> ZVStreamDecoderManager::Entry::start(const QByteArray& firstBytes) const
{
    auto decoder = make();
    decoder->feedData(firstBytes);
    return decoder->finaliseStream() ? std::move(decoder) : nullptr;
}

void ZVStreamDecoderManager::add(Entry entry)
{
    const std::scoped_lock lock(mutex_);
    entries_.push_back(std::move(entry));
}

auto ZVStreamDecoderManager::entries() const -> std::vector<Entry>
{
    const std::scoped_lock lock(mutex_);
    return entries_;
}
