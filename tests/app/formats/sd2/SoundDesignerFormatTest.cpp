#include "app/formats/OutsideTools.h"
#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/sd2/ResourceFork.h"
#include "app/formats/sd2/ZVSoundDesignerFormat.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QtEndian>

namespace {

const ZVSoundDesignerFormat format;

struct Resource {
    QByteArray type;
    qint16 id;
    QByteArray data;
};

template <typename Number>
void append(QByteArray& bytes, Number number)
{
    char raw[sizeof(Number)];
    qToBigEndian(number, raw);
    bytes.append(raw, sizeof raw);
}

/// A resource fork with one type entry per resource.
QByteArray forkWith(const std::vector<Resource>& resources)
{
    QByteArray data;
    QByteArray types;
    QByteArray references;
    append<quint16>(types, quint16(resources.size() - 1));
    const auto typeListLength = 2 + 8 * qint64(resources.size());
    for (const auto& [type, id, body] : resources) {
        types += type;
        append<quint16>(types, 0);
        append<quint16>(types, quint16(typeListLength + references.size()));
        append<qint16>(references, id);
        append<qint16>(references, -1);
        append<quint32>(references, quint32(data.size()));
        append<quint32>(references, 0);
        append<quint32>(data, quint32(body.size()));
        data += body;
    }
    QByteArray map(24, '\0');
    append<quint16>(map, 28);
    append<quint16>(map, quint16(28 + types.size() + references.size()));
    map += types + references;
    QByteArray fork;
    append<quint32>(fork, 256);
    append<quint32>(fork, quint32(256 + data.size()));
    append<quint32>(fork, quint32(data.size()));
    append<quint32>(fork, quint32(map.size()));
    fork.resize(256, '\0');
    return fork + data + map;
}

QByteArray pascal(const QByteArray& text)
{
    return char(text.size()) + text;
}

QByteArray appleDouble(const QByteArray& fork)
{
    QByteArray bytes;
    append<quint32>(bytes, 0x00051607);
    append<quint32>(bytes, 0x00020000);
    bytes += QByteArray(16, '\0');
    append<quint16>(bytes, 1);
    append<quint32>(bytes, 2);
    append<quint32>(bytes, 38);
    append<quint32>(bytes, quint32(fork.size()));
    return bytes + fork;
}

std::vector<Resource> description(const char* bytes, const char* rate, const char* channels)
{
    return {{"STR ", 1000, pascal(bytes)}, {"STR ", 1001, pascal(rate)}, {"STR ", 1002, pascal(channels)}};
}

/// The message of the failure of a read, or empty if it succeeds.
QString failureOf(const QString& path)
{
    try {
        format.reader()->readSoundFromFile(path, ZVProcessing::none());
        return {};
    } catch (const ZVError& error) {
        return error.message();
    }
}

} // namespace

TEST(SoundDesignerFormat, ReadsTheSamplesWithTheForkBesideThemInEitherForm)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("take.sd2");
    outputOf("sox", {"-n", "-r", "48000", "-b", "16", "-c", "2", "-t", "raw", "-e", "signed", "-B", path,
                     "synth", "0.1", "sine", "440", "sine", "660"});
    const QString wave = folder.filePath("take.wav");
    outputOf("sox", {"-r", "48000", "-b", "16", "-c", "2", "-t", "raw", "-e", "signed", "-B", path, wave});

    CIOHandle stream;
    aiff::prepareStream(stream);
    aiffMarkerChunks::WriteToStream({{100, "Cue", 2}}, std::nullopt, stream);
    auto resources = description("2", "48000.00", "2");
    resources.push_back({"KRVZ", 128, stream.GetDatas()});

    for (const QByteArray& fork : {forkWith(resources), appleDouble(forkWith(resources))}) {
        SCOPED_TRACE(fork.startsWith(QByteArray::fromHex("00051607")) ? "AppleDouble" : "resource fork");
        writeFile(folder.filePath("._take.sd2"), fork);
        const SoundFile file = format.reader()->readSoundFromFile(path, ZVProcessing::none());
        expectSameChannels(planesOfTracks(file.tracks), planesFromFFmpeg(wave), 0);
        EXPECT_EQ(file.tracks.at(0)->sound().quality().rate, 48000);
        ASSERT_EQ(markersIn(file.metadata).size(), 1u);
        EXPECT_EQ(markersIn(file.metadata)[0].position, 100);
    }
}

TEST(SoundDesignerFormat, AMissingOrOddDescriptionGivesTheMessage)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("take.sd2");
    writeFile(path, QByteArray(400, '\0'));
    const QString message = localized("This file does not seem to be a valid SoundDesigner II audio file.");
    EXPECT_EQ(failureOf(path), message);

    const struct {
        const char* bytes;
        const char* rate;
        const char* channels;
        bool valid;
    } cases[] = {
        {"2", "1000", "1", true},   {"4", "1000000", "4", true}, {"2", "999.99", "1", false},
        {"0", "44100", "1", false}, {"5", "44100", "1", false},  {"2", "44100", "5", false},
    };
    for (const auto& [bytes, rate, channels, valid] : cases) {
        writeFile(folder.filePath("._take.sd2"), forkWith(description(bytes, rate, channels)));
        EXPECT_EQ(failureOf(path), valid ? QString() : message) << bytes << " " << rate << " " << channels;
    }
    // Offsets past the end are refused, not followed.
    QByteArray damaged = forkWith(description("2", "44100", "1"));
    damaged[5] = char(0x7f);
    EXPECT_FALSE(ResourceFork::fromBytes(damaged).has_value());
    for (qsizetype cut = 0; cut < damaged.size(); cut += 7)
        if (const auto fork = ResourceFork::fromBytes(forkWith(description("2", "44100", "1")).left(cut)))
            fork->string("STR ", 1000);
}
