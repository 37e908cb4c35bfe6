#include "framework/formats/ZVSoundFormatManager.h"

#include "framework/core/CFile.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <QDir>
#include <QTemporaryDir>

using testing::ElementsAre;

namespace {

/// Writes bare samples in a given layout.
class BareWriter final : public ZVSoundFormatWriter {
public:
    BareWriter(const ZVSoundFormat& format, SampleType type, int ditherBits)
        : ZVSoundFormatWriter(format)
        , type_(type)
    {
        setDitheringLevel(ditherBits);
    }

    bool ended = false;

private:
    void startWriteFile(const QString& path, const Metadata&) override
    {
        file_.emplace(path, CFile::Mode::create);
    }
    DKStreamDescription blockFormat(const DKStreamDescription& sound) override
    {
        return {sound.sampleRate, sound.channelsPerFrame, type_};
    }
    void startWriteData(Frame, const DKStreamDescription&) override {}
    void writeBlock(std::span<const std::byte> frames) override
    {
        file_->WriteData(frames.data(), frames.size());
    }
    void endWriteData() override { file_->CloseFile(); }
    void endWrite() noexcept override { ended = true; }

    SampleType type_;
    std::optional<CFile> file_;
};

/// Its extension is its name; its files begin with that name, unless it has no signature.
class NamedFormat final : public ZVSoundFormat {
public:
    explicit NamedFormat(QString name, bool hasSignature = true)
        : name_(std::move(name))
        , hasSignature_(hasSignature)
    {
    }

    QString formatName() const override { return name_; }
    QStringList validExtensions() const override { return {name_}; }
    Properties properties() const override { return {.maximalChannels = 1}; }
    Signature checkSignature(const QByteArray& head) const override
    {
        if (!hasSignature_)
            return Signature::Unknown;
        return head.startsWith(name_.toLatin1()) ? Signature::Matches : Signature::Differs;
    }

private:
    QString name_;
    bool hasSignature_;
};

class FormatFramework : public testing::Test {
protected:
    QString fileWith(const QString& name, const QByteArray& bytes) const
    {
        CFile(folder.filePath(name), CFile::Mode::create).WriteData(bytes);
        return folder.filePath(name);
    }

    template <typename Sample>
    std::vector<Sample> written(const Planes& planes, SampleType type, int ditherBits) const
    {
        BareWriter(format, type, ditherBits)
            .writeSource(sourceOf(planes), folder.filePath("out"), {}, ZVProcessing::none());
        const CFile file(folder.filePath("out"));
        std::vector<Sample> samples(file.GetEOF() / sizeof(Sample));
        file.ReadBlock(samples.data(), 0, file.GetEOF());
        return samples;
    }

    QTemporaryDir folder;
    NamedFormat format{"one"};
};

} // namespace

TEST_F(FormatFramework, ContentsThatNameAFormatDecideAndThenTheName)
{
    ZVSoundFormatManager manager;
    manager.addFormat(std::make_unique<NamedFormat>("one"));
    manager.addFormat(std::make_unique<NamedFormat>("two"));
    manager.addFormat(std::make_unique<NamedFormat>("raw", false));

    const QByteArray tag("ID3\3\0\0\0\0\0\2..", 12);
    const struct {
        const char* name;
        QByteArray bytes;
        QString format;
    } cases[] = {
        {"a.TWO", "two", "two"},       {"a.one", "two", "two"},  {"nameless", "two", "two"},
        {"a.one", tag + "two", "two"}, {"a.two", "junk", "two"}, {"a.raw", "one", "one"},
        {"a.raw", "junk", "raw"},      {"a.txt", "junk", ""},
    };
    for (const auto& [name, bytes, expected] : cases) {
        const ZVSoundFormat* found = manager.formatForFile(fileWith(name, bytes));
        EXPECT_EQ(found ? found->formatName() : "", expected) << name;
    }
    EXPECT_THROW(manager.readFile(folder.filePath("a.txt"), ZVProcessing::none()), ZVError);
}

TEST_F(FormatFramework, BlocksAreMixedDownClippedAndDitheredOnlyOffTheGrid)
{
    EXPECT_THAT(written<float>({{0.5f, 3}, {0.25f, 1}}, SampleType::Float32, 0), ElementsAre(0.375f, 1.0f));

    const Samples quiet(2'000'001, 0.25f / 32768);
    EXPECT_EQ(written<qint16>({quiet}, SampleType::Int16, 0), std::vector<qint16>(quiet.size(), 0));
    const auto dithered = written<qint16>({quiet}, SampleType::Int16, 16);
    EXPECT_NEAR(std::accumulate(dithered.begin(), dithered.end(), 0.0) / double(quiet.size()), 0.25, 0.01);

    std::vector<qint16> everyValue(65536);
    std::iota(everyValue.begin(), everyValue.end(), -32768);
    EXPECT_EQ(written<qint16>({ramp(65536, -1)}, SampleType::Int16, 16), everyValue);
}

TEST_F(FormatFramework, AFailedOrCancelledWriteLeavesTheOldFileAndNothingElse)
{
    struct CancelledTask final : ZVProcessing {
        bool cancelled() const override { return true; }
    } cancelledTask;
    const QString path = fileWith("song", "old");

    BareWriter failing(format, SampleType::Int16, 0);
    EXPECT_THROW(failing.writeSource(failingSource(1'000'000), path, {}, ZVProcessing::none()), ZVError);
    EXPECT_TRUE(failing.ended);
    EXPECT_THROW(
        BareWriter(format, SampleType::Int16, 0).writeSource(sourceOf({noise(10)}), path, {}, cancelledTask),
        Cancelled);

    EXPECT_EQ(CFile(path).GetEOF(), 3);
    EXPECT_THAT(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                ElementsAre("song"));
}
