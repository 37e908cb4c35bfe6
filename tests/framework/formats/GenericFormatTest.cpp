#include "framework/formats/ZVGenericFormat.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr DKStreamDescription bareLayout{44100, 2, SampleType::Int24, true};

/// Files of bare samples, in blocks far smaller than a pull.
struct BarePlug : CFilePlug {
    struct Decoder : CSoundDecoder {
        Decoder(CFile& file, DKStreamDescription layout)
            : file(file)
            , layout(layout)
        {
        }

        DKStreamDescription StartReadTrack() override { return layout; }
        Block ReadBlock() override
        {
            const qint64 count = file.ReadBlockUpTo(bytes.data(), position, std::ssize(bytes));
            position += count;
            return {std::span(bytes).first(count), double(position) / double(file.GetEOF())};
        }
        Metadata FinishReadTrack() override { return {{"size", position}}; }

        CFile& file;
        DKStreamDescription layout;
        std::array<std::byte, 600> bytes;
        qint64 position = 0;
    };

    struct Encoder : CSoundEncoder {
        Encoder(CFile& file, bool fails)
            : file(file)
            , fails(fails)
        {
        }

        DKStreamDescription blockFormat(const DKStreamDescription&) override { return bareLayout; }
        void StartSaveTrack(const DKStreamDescription&, Frame) override {}
        void SaveBlock(std::span<const std::byte> frames) override
        {
            file.WriteBlock(frames.data(), file.GetEOF(), std::ssize(frames));
        }
        void FinishSaveTrack() override
        {
            if (fails)
                throw ZVError("The encoder failed.");
        }

        CFile& file;
        bool fails;
    };

    std::vector<CFormatDescriptor> GetFormats() const override
    {
        return {{"Bare", "Bare samples", {"bare"}}};
    }
    std::unique_ptr<CSoundDecoder> CreateSoundDecoder(CFile& file) const override
    {
        return std::make_unique<Decoder>(file, claimedLayout);
    }
    bool DoSaveSound(const CFormatDescriptor&) const override { return true; }
    std::unique_ptr<CSoundEncoder> CreateSoundEncoder(CFile& file, const CFormatDescriptor&,
                                                      const Metadata& metadata) const override
    {
        return std::make_unique<Encoder>(file, metadata.contains("fail"));
    }

    DKStreamDescription claimedLayout = bareLayout;
};

struct GenericFormat : testing::Test {
    void write(const Planes& planes, const Metadata& metadata = {})
    {
        format.writer()->writeSource(sourceOf(planes), path, metadata, ZVProcessing::none());
    }
    SoundFile read() { return format.reader()->readSoundFromFile(path, ZVProcessing::none()); }

    QTemporaryDir folder;
    QString path = folder.filePath("sound.bare");
    std::shared_ptr<BarePlug> plug = std::make_shared<BarePlug>();
    ZVGenericFormat format{plug};
};

} // namespace

TEST_F(GenericFormat, ASoundSurvivesThePlugAndAFailedSaveOverIt)
{
    const Planes planes{noise(70'001, 1), noise(70'001, 2)};
    write(planes);
    EXPECT_THROW(write({noise(10)}, {{"fail", true}}), ZVError);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sound.bare"});

    const auto file = read();
    const auto sound = file.tracks.at(0)->sound().data();
    EXPECT_EQ(file.metadata["size"].toInt(), 6 * 70'001);
    EXPECT_EQ(sound.quality(), (ZVSoundQuality{44100, 3, 2}));
    AudioBuffer buffer(2, sound.length());
    sound.read(buffer.block(), 0);
    EXPECT_EQ(largestDifference(buffer.block().channel(1), planes[1]), 0);
}

TEST_F(GenericFormat, AnImpossibleLayoutIsRefused)
{
    write({noise(10)});
    for (const DKStreamDescription layout : {DKStreamDescription{44100, 0}, {0, 2}, {1e300, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << layout.sampleRate << " Hz, " << layout.channelsPerFrame << " channels");
        plug->claimedLayout = layout;
        EXPECT_THROW(read(), ZVError);
    }
}
