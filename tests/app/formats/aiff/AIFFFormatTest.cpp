#include "app/formats/OutsideTools.h"
#include "app/formats/aiff/AIFFChunks.h"
#include "app/formats/aiff/AIFFMarkerChunks.h"
#include "app/formats/aiff/ExtendedFloat.h"
#include "app/formats/aiff/ZVAIFFFormat.h"
#include "framework/core/CFile.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVid3Converter.h"
#include "platform/codecs/Codecs.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QtEndian>

namespace {

const ZVAIFFFormat format;

SoundFile readAIFF(const QString& path)
{
    return format.reader()->readSoundFromFile(path, ZVProcessing::none());
}

void writeAIFF(const Tracks& tracks, const QString& path, const Metadata& metadata = {})
{
    format.writeTracks(ReadableTracks(tracks.begin(), tracks.end()), path, metadata, ZVProcessing::none());
}

QByteArray chunkBody(const QByteArray& file, const char* name)
{
    const qsizetype at = file.indexOf(name);
    return at < 0 ? QByteArray() : file.mid(at + 8, qFromBigEndian<quint32>(file.constData() + at + 4));
}

} // namespace

TEST(AIFFFormat, FilesOfOtherProgramsOpenWithTheSamplesThatFFmpegDecodes)
{
    const QTemporaryDir folder;
    const QString sine6 = "sine 100 sine 200 sine 300 sine 400 sine 500 sine 600";
    const struct {
        QString program;
        QString arguments;
    } cases[] = {
        {"sox", "-n -r 44100 -b 8 -c 1 OUT.aiff synth 101s sine 300"},
        {"sox", "-n -r 44100 -b 16 -c 2 OUT.aiff synth 1s sine 300 sine 500"},
        // A rate that a float does not hold exactly, in tracks of their own.
        {"sox", "-n -r 22254.545454 -b 16 -c 3 OUT.aiff synth 0.5 sine 300 sine 500 sine 700"},
        {"sox", "-n -r 22050 -b 24 -c 6 OUT.aiff synth 333s " + sine6},
        {"sox", "-n -r 48000 -b 32 -c 2 OUT.aiff synth 99s sine 300 sine 500"},
        {"sox", "-n -r 48000 -b 32 -e float -c 1 OUT.aifc synth 77s sine 300"},
        {"sox", "-n -r 44100 -b 16 -c 2 OUT.aiff trim 0 0"},
        {"ffmpeg", "-f lavfi -i aevalsrc=sin(440*2*PI*t)|0.3|0.5*sin(97*2*PI*t):s=48000:d=0.0101 -c:a "
                   "pcm_s16be OUT.aiff"},
        {"ffmpeg", "-f lavfi -i aevalsrc=sin(440*2*PI*t)|0.3:s=48000:d=0.0101 -c:a pcm_s16le OUT.aifc"},
        {"ffmpeg", "-f lavfi -i aevalsrc=sin(440*2*PI*t):s=48000:d=0.0101 -c:a pcm_s24be OUT.aiff"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t):s=44100:d=0.0101 -c:a pcm_f32be OUT.aifc"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t)|0.2:s=8000:d=0.0101 -c:a pcm_alaw OUT.aifc"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t):s=8000:d=0.0101 -c:a pcm_mulaw OUT.aifc"},
        {"ffmpeg",
         "-f lavfi -i aevalsrc=0.9*sin(440*2*PI*t)|0.1:s=44100:d=0.0101 -c:a adpcm_ima_qt OUT.aifc"},
        {"ffmpeg", "-f lavfi -i aevalsrc=0:s=44100:d=0.01 -frames:a 0 -c:a adpcm_ima_qt OUT.aifc"},
    };
    int number = 0;
    for (const auto& [program, arguments] : cases) {
        const QString path = folder.filePath(QString("made%1").arg(number++));
        makeWith(program, arguments, path);
        SCOPED_TRACE((program + " " + arguments).toStdString());
        const QString made = path + (arguments.contains("OUT.aifc") ? ".aifc" : ".aiff");
        const SoundFile file = readAIFF(made);
        expectSameChannels(planesOfTracks(file.tracks), planesFromFFmpeg(made),
                           arguments.contains("-b 32 -c") ? 1e-7f : 0);
    }
}

TEST(AIFFFormat, OpenAndSaveAreExactForEachDepth)
{
    const QTemporaryDir folder;
    for (const QString encoding : {"-b 8", "-b 16", "-b 24", "-b 32 -e float"}) {
        SCOPED_TRACE(encoding.toStdString());
        const QString made = folder.filePath(encoding.contains("float") ? "made.aifc" : "made.aiff");
        const QString saved = folder.filePath("saved.aiff");
        makeWith("sox", "-n -r 44100 " + encoding + " -c 2 OUT synth 0.1 sine 300 sine 500 gain -1", made);
        const SoundFile file = readAIFF(made);
        writeAIFF(file.tracks, saved, file.metadata);
        EXPECT_EQ(chunkBody(contentsOf(saved), "SSND").mid(8), chunkBody(contentsOf(made), "SSND").mid(8));
    }
}

TEST(AIFFFormat, ReadsWhereTheSoundDataSaysItBegins)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("offset.aiff");
    CFile file(path, CFile::Mode::create);
    file.StartWriteChunk("FORM");
    file << ChunkID("AIFF");
    file.StartWriteChunk("COMM");
    const ExtendedFloat rate = ConvertToIeeeExtended(8000);
    file << qint16(1) << quint32(3) << qint16(12);
    file.WriteData(rate.data(), rate.size());
    file.FinishWriteChunk();
    file.StartWriteChunk("SSND");
    // Four bytes of offset, then three 12-bit samples in 16 bits each, then what a block may hold more.
    file << quint32(4) << quint32(0) << quint32(0xDEADBEEF) << qint16(0x1000) << qint16(-0x2000)
         << qint16(0x7FF0) << quint32(0xDEADBEEF);
    file.FinishWriteChunk();
    file.FinishWriteChunk();
    file.CloseFile();

    const SoundFile opened = readAIFF(path);
    EXPECT_EQ(planesOfTracks(opened.tracks), (Planes{{0.125f, -0.25f, float(0x7FF0) / 32768}}));
    EXPECT_EQ(opened.metadata.value(meta::bitdepth), 12);
}

TEST(AIFFFormat, AnyTagIsSavedAndNoneWhenTheSettingsSaySo)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("composed.aiff");
    writeAIFF({trackOf({ramp(10, 0.01f)}, 44100, 2)}, path, {{meta::composer, "Writer"}});
    EXPECT_EQ(readAIFF(path).metadata.value(meta::composer), "Writer");
    EXPECT_EQ(probeTag(path, "composer"), "Writer");
    writeAIFF({trackOf({ramp(10, 0.01f)}, 44100, 2)}, path,
              {{meta::composer, "Writer"}, {meta::saveMetadata, false}});
    EXPECT_FALSE(contentsOf(path).contains("ID3 "));
}

TEST(AIFFFormat, ReadsTheTextChunksOfOtherProgramsWhereTheTagSaysNothing)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("ffmpeg.aiff");
    makeWith("ffmpeg",
             "-f lavfi -i aevalsrc=0:s=8000:d=0.01 -metadata title=Song -metadata author=Someone -metadata "
             "copyright=Us -metadata comment=Note OUT",
             path);
    const Metadata tags = readAIFF(path).metadata;
    EXPECT_EQ(tags.value(meta::title), "Song");
    EXPECT_EQ(tags.value(meta::artist), "Someone");
    EXPECT_EQ(tags.value(meta::copyright), "Us");
    EXPECT_EQ(tags.value(meta::comment), "Note");

    // A second annotation travels beside the first, and the tag's own values win.
    QByteArray bytes = contentsOf(path);
    const QByteArray more = QByteArray("ANNO\0\0\0\x05Later", 13) + '\0';
    bytes.insert(12, more);
    CIOHandle tag;
    aiff::prepareStream(tag);
    tag.StartWriteChunk("ID3 ");
    tag.WriteData(ZVid3Converter::dataFromTags({{meta::title, "Tagged"}}));
    tag.FinishWriteChunk();
    bytes += tag.GetDatas();
    qToBigEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    writeFile(path, bytes);
    const Metadata both = readAIFF(path).metadata;
    EXPECT_EQ(both.value(meta::title), "Tagged");
    EXPECT_EQ(both.value(meta::comment), "Later");
    EXPECT_EQ(both.value("ZVVorbisComment-COMMENT"), "Note");
}

TEST(AIFFFormat, LongMarkerNamesAndColoursSurvive)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("marked.aiff");
    QString longName;
    while (longName.toUtf8().size() < 300)
        longName += "Grüße ";
    longName = QString::fromUtf8(longName.toUtf8().left(300));
    ASSERT_EQ(longName.toUtf8().size(), 300);
    Metadata metadata{{meta::title, "Song"}};
    setMarkers(metadata, {{5, longName, 3}, {70, "Short", 0}});
    writeAIFF({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path, metadata);

    const SoundFile file = readAIFF(path);
    EXPECT_EQ(markersIn(file.metadata), markersIn(metadata));
    EXPECT_EQ(file.metadata.value(meta::title), "Song");
    EXPECT_EQ(probeStream(path, "duration_ts"), "100");
    EXPECT_EQ(probeTag(path, "title"), "Song");
}

TEST(AIFFFormat, LaysOutItsChunks)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("plain.aiff");
    writeAIFF({trackOf({ramp(10, 0.01f)}, 44100, 2)}, path);
    QByteArray bytes = contentsOf(path);
    EXPECT_EQ(bytes.mid(8, 4), "AIFF");
    EXPECT_EQ(chunkBody(bytes, "COMM").toHex(), "0001"
                                                "0000000a"
                                                "0010"
                                                "400eac44000000000000");
    EXPECT_FALSE(bytes.contains("FVER") || bytes.contains("MARK") || bytes.contains("APPL")
                 || bytes.contains("ID3 "));
    EXPECT_EQ(chunkBody(bytes, "SSND").left(8), QByteArray(8, '\0'));

    Metadata floats{{meta::bitdepth, 32}};
    setMarkers(floats, {{3, "Cue"}});
    writeAIFF({trackOf({ramp(10, 0.01f)}, 48000, 4)}, path, floats);
    bytes = contentsOf(path);
    EXPECT_EQ(bytes.mid(8, 4), "AIFC");
    EXPECT_EQ(chunkBody(bytes, "COMM").mid(18, 4), "fl32");
    EXPECT_EQ(chunkBody(bytes, "FVER").toHex(), "a2805140");
    // The version comes after the markers, and the sound last.
    std::vector<qsizetype> order;
    for (const char* name : {"COMM", "MARK", "APPL", "FVER", "SSND"})
        order.push_back(bytes.indexOf(name));
    EXPECT_EQ(order.front(), 12);
    EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
    EXPECT_EQ(probeStream(path, "codec_name"), "pcm_f32be");

    writeAIFF({trackOf({ramp(1000, 0.001f)}, 44100, 2)}, path, {{meta::codecID, codec::ima4}});
    EXPECT_EQ(probeStream(path, "codec_name"), "adpcm_ima_qt");
    EXPECT_EQ(readAIFF(path).tracks.at(0)->sound().length(), 1024);
}

TEST(AIFFFormat, ChannelsBecomeTracksAndBackAgain)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("six.aiff");
    Tracks tracks;
    for (int track = 0; track < 3; ++track)
        tracks.push_back(trackOf({ramp(50, 0.001f * float(track + 1)), ramp(50, -0.002f)}, 44100, 2));
    writeAIFF(tracks, path);
    EXPECT_EQ(channelsFromProbe(path), 6);
    const SoundFile file = readAIFF(path);
    std::vector<int> types;
    for (const auto& track : file.tracks)
        types.push_back(*track->placementCode());
    EXPECT_THAT(types, testing::ElementsAre(0, 1, 6, 7));
    expectSameChannels(planesOfTracks(file.tracks), planesOfTracks(tracks), 0);

    // A right track first goes second.
    const auto left = trackOf({ramp(50, 0.001f)}, 44100, 2);
    const auto right = trackOf({ramp(50, 0.003f)}, 44100, 2);
    right->metadata().setValueWithoutUndo(trackKey::type, 1);
    writeAIFF({right, left}, path);
    EXPECT_EQ(planesOfTracks(readAIFF(path).tracks), (Planes{planesOf(*left)[0], planesOf(*right)[0]}));
}

TEST(AIFFFormat, TheWarningForSeveralTracksSaysWhetherTheyBecomeChannelsOrAMix)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("two.aiff");
    const Tracks tracks{trackOf({ramp(4000, 0.0001f), ramp(4000, -0.0001f)}),
                        trackOf({ramp(4000, 0.0002f), ramp(4000, 0.0001f)})};
    const struct {
        CodecID codec;
        int channels;
        const char* reason;
    } cases[] = {
        {codec::linearPCM, 4, "multitrack structure alteration"},
        {codec::muLaw, 4, "multitrack structure alteration"},
        {codec::ima4, 2, "downmix"},
    };
    for (const auto& [codec, channels, reason] : cases) {
        SCOPED_TRACE(testing::Message() << reason << ", " << channels << " channels");
        const Metadata metadata{{meta::codecID, codec}};
        writeAIFF(tracks, path, metadata);
        EXPECT_EQ(channelsFromProbe(path), channels) << reason;
        EXPECT_EQ(format.lossesFor(ReadableTracks(tracks.begin(), tracks.end()), metadata),
                  QStringList{localized(reason)});
    }
}

TEST(AIFFFormat, ConvertsExtendedNumbers)
{
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ConvertToIeeeExtended(44100).data()), 10).toHex(),
              "400eac44000000000000");
    EXPECT_EQ(ConvertToIeeeExtended(0), ExtendedFloat{});
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 11025.5, 1e-3}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        EXPECT_EQ(ConvertFromIeeeExtended(ConvertToIeeeExtended(rate)), rate);
    }
    EXPECT_LT(ConvertFromIeeeExtended({0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}), 1e-300);
}

TEST(AIFFFormat, MarkerStreamSkipsOtherApplications)
{
    CIOHandle stream;
    stream.SetChunkType(CStream::ChunkType::bigEndian32);
    stream.SetStringType(CStream::StringType::pascal);
    stream.StartWriteChunk("APPL");
    stream << ChunkID("othr") << quint32(7);
    stream.FinishWriteChunk();
    aiffMarkerChunks::WriteToStream({{Frame(1) << 32 | 5, "A", 1}}, QByteArray("private"), stream);

    stream.SetMarker(0);
    stream.OpenChunkList();
    const auto contents = aiffMarkerChunks::ReadFromStream(stream);
    ASSERT_EQ(contents.markers.size(), 1u);
    EXPECT_EQ(contents.markers[0], (ZVMarker{5, "A", 1}));
    EXPECT_EQ(contents.privateData, QByteArray("private"));

    // An older file's names in Mac Roman, without the full names of ours.
    CIOHandle older;
    older.SetStringType(CStream::StringType::pascal);
    older.SetStringEncoding(TextEncoding::macRoman);
    aiffMarkerChunks::WriteToStream({{9, "Bär"}}, std::nullopt, older);
    QByteArray bytes = older.GetDatas();
    CIOHandle marks(bytes.left(bytes.indexOf("APPL")));
    marks.SetStringType(CStream::StringType::pascal);
    marks.OpenChunkList();
    EXPECT_EQ(aiffMarkerChunks::ReadFromStream(marks).markers, (Markers{{9, "Bär"}}));
}

TEST(AIFFFormat, DamagedFilesAreRefused)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("damaged.aiff");
    for (const QByteArray& bytes : {QByteArray("FORM\0\0\0\x04"
                                               "AIFX",
                                               12),
                                    QByteArray("FORM\0\0\0\x04"
                                               "AIFF",
                                               12),
                                    QByteArray()}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        writeFile(path, bytes);
        EXPECT_THROW(readAIFF(path), ZVError);
    }

    // Samples of no bits, or fewer than none, say nothing of how they are stored.
    for (const qint16 bits : {0, -16}) {
        writeAIFF({trackOf({ramp(100, 0.01f)}, 44100, 2)}, path);
        QByteArray bytes = contentsOf(path);
        qToBigEndian<qint16>(bits, bytes.data() + bytes.indexOf("COMM") + 14);
        writeFile(path, bytes);
        EXPECT_THROW(readAIFF(path), ZVError) << bits;
    }
}

TEST(AIFFFormat, ADamagedMarkerChunkLosesOnlyTheMarkersItCannotHold)
{
    const QTemporaryDir folder;
    const QString made = folder.filePath("made.aif");
    makeWith("sox", "-n -r 8000 -c 1 -b 16 OUT synth 0.1 sine 440", made);
    const QByteArray plain = contentsOf(made);
    const Planes sound = planesFromFFmpeg(made);

    /// The file with a marker chunk of that body first in its form.
    const auto marked = [&](const QByteArray& body) {
        QByteArray chunk = "MARK" + QByteArray(4, '\0') + body;
        qToBigEndian<quint32>(quint32(body.size()), chunk.data() + 4);
        if (body.size() % 2)
            chunk += '\0';
        QByteArray bytes = plain.left(12) + chunk + plain.mid(12);
        qToBigEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    };
    // Marker 1 at frame 100, named "one".
    const QByteArray one("\0\x01\0\0\0\x64\x03one", 10);
    const struct {
        QByteArray body;
        Markers markers;
    } cases[] = {
        {{}, {}},
        {QByteArray("\0", 1), {}},
        {QByteArray("\0\x01\0\x01\0\0", 6), {}},
        // A count beyond the markers that the chunk holds, and a name cut short.
        {QByteArray("\0\x03", 2) + one, {{100, "one"}}},
        {QByteArray("\0\x02", 2) + one + QByteArray("\0\x02\0\0\0\x10\x09tw", 9), {{100, "one"}}},
        {QByteArray("\0\x01", 2) + one, {{100, "one"}}},
    };
    const QString path = folder.filePath("marked.aif");
    for (const auto& [body, markers] : cases) {
        SCOPED_TRACE(body.toHex().toStdString());
        writeFile(path, marked(body));
        EXPECT_EQ(planesFromFFmpeg(path), sound) << body.toHex().toStdString();
        const SoundFile file = readAIFF(path);
        EXPECT_EQ(planesOfTracks(file.tracks), sound) << body.toHex().toStdString();
        EXPECT_EQ(markersIn(file.metadata), markers) << body.toHex().toStdString();
    }
}
