#pragma once

#include "framework/formats/ZVStreamDecoder.h"

#include <QUrl>

#include <functional>
#include <mutex>

/// The registry of stream decoders. Any thread.
class ZVStreamDecoderManager {
public:
    enum class Role {
        Ordinary,
        /// Takes the streams that nobody recognizes; without one, the last registered decoder does.
        Fallback,
    };

    struct Choice {
        /// Fed with the first bytes and running; or none.
        std::unique_ptr<ZVStreamDecoder> decoder;
        /// Ask again when more bytes have come.
        bool needMore = false;
    };

    static ZVStreamDecoderManager& manager();

    /// `Decoder` has a static `Recognition canDecodeStream(firstBytes, url, headers)`.
    template <typename Decoder>
    void registerDecoder(Role role = Role::Ordinary)
    {
        add({&Decoder::canDecodeStream, [] { return std::make_unique<Decoder>(); }, role});
    }

    /// Asks the decoders in the order in which they were registered.
    Choice decoderForStream(const QByteArray& firstBytes, const QUrl& url, const QVariantMap& headers) const;

private:
    struct Entry {
        std::function<ZVStreamDecoder::Recognition(const QByteArray&, const QUrl&, const QVariantMap&)>
            recognize;
        std::function<std::unique_ptr<ZVStreamDecoder>()> make;
        Role role;

        std::unique_ptr<ZVStreamDecoder> start(const QByteArray& firstBytes) const;
    };

    void add(Entry entry);
    std::vector<Entry> entries() const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};
