#include "framework/formats/ZVStreamDecoderManager.h"
#include "support/Testing.h"

namespace {

/// Decodes streams that begin with its letter: what follows is 8-bit mono.
template <char letter>
struct LetterDecoder : ZVStreamDecoder {
    LetterDecoder()
        : ZVStreamDecoder(10'000)
    {
    }

    static Recognition canDecodeStream(const QByteArray& bytes, const QUrl&, const QVariantMap& headers)
    {
        if (bytes.startsWith(letter) || typeForData(headers) == QString("audio/") + letter)
            return Recognition::Yes;
        return bytes.isEmpty() ? Recognition::NeedMore : Recognition::No;
    }

    void feedData(const QByteArray& bytes) override { pusher().pushBytes(std::as_bytes(std::span(bytes))); }
    bool finaliseStream() override
    {
        headerFound({8000, 1, SampleType::Int8}, 64);
        return letter != 'x';
    }
    QString format() const override { return QChar(letter); }
    std::int64_t usedData() const override { return 0; }
};

} // namespace

TEST(StreamDecoders, AreChosenByRecognitionThenByFallback)
{
    ZVStreamDecoderManager manager;
    const auto chosen = [&](const QByteArray& bytes, const QVariantMap& headers = {}) -> QString {
        const auto choice = manager.decoderForStream(bytes, {}, headers);
        return choice.decoder ? choice.decoder->format() : choice.needMore ? "more" : "none";
    };
    EXPECT_EQ(chosen("a"), "none");

    manager.registerDecoder<LetterDecoder<'a'>>();
    manager.registerDecoder<LetterDecoder<'b'>>();
    EXPECT_EQ(chosen("a"), "a");
    EXPECT_EQ(chosen("?", {{"Content-Type", "Audio/A; rate=8000"}}), "a");
    EXPECT_EQ(chosen(""), "more");
    EXPECT_EQ(chosen("?"), "b");

    manager.registerDecoder<LetterDecoder<'c'>>(ZVStreamDecoderManager::Role::Fallback);
    manager.registerDecoder<LetterDecoder<'x'>>();
    EXPECT_EQ(chosen("?"), "c");
    EXPECT_EQ(chosen("x"), "c") << "one that does not start is passed over";
}

TEST(StreamDecoders, DeliverStereoAtTheAskedRateUntilStopped)
{
    LetterDecoder<'a'> decoder;
    AudioBuffer buffer(2, 20'000);
    decoder.setRate(16000);
    decoder.feedData(QByteArray(4000, 64));
    EXPECT_EQ(decoder.retrieveData(buffer.block()), 0);
    EXPECT_EQ(decoder.bitrate(), "VBR");

    decoder.finaliseStream();
    EXPECT_EQ(decoder.bitrate(), "64k");
    const Frame frames = decoder.retrieveData(buffer.block());
    EXPECT_NEAR(buffer.block().channel(1)[2000], 0.5, 1e-4);
    EXPECT_FALSE(decoder.ended());

    decoder.stopDecoding();
    EXPECT_EQ(frames + decoder.retrieveData(buffer.block()), 8000);
    EXPECT_TRUE(decoder.ended());
}
