#include "framework/core/CarriedTags.h"
#include "framework/core/ZVid3Converter.h"
#include "platform/system/ChildProcess.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <random>

namespace {

const QByteArray image = QByteArray::fromHex("ffd8ffe000104a46494600ff00ffff") + QByteArray(300, '\xFF');

Metadata everything()
{
    Metadata metadata{{meta::title, "Ünï 音 🎵"},
                      {meta::artist, "Zoë"},
                      {meta::album, "Album"},
                      {meta::albumArtist, "Band"},
                      {meta::conductor, "Baton"},
                      {meta::composer, "Quill"},
                      {meta::year, "1999"},
                      {meta::track, "3/12"},
                      {meta::genre, "Jazz"},
                      {meta::comment, "two\nlines Ā"},
                      {meta::description, "About"},
                      {meta::lyrics, "la la"},
                      {meta::copyright, "© us"},
                      {meta::publisher, "Press"},
                      {meta::isrc, "USRC17607839"},
                      {meta::podcastURL, "https://example.org/feed"},
                      {meta::producer, "Desk"},
                      {meta::artwork, image},
                      {meta::originalSampleRate, 96000.0}};
    setMarkers(metadata, {{0, "", 0}, {5'000'000'000, "Späť", 5}});
    return metadata;
}

QString mutagen(const QString& script, const QString& path)
{
    ChildProcess python(
        {.program = "/usr/bin/python3",
         .arguments = {"-c",
                       "import sys, mutagen.id3; globals().update(vars(mutagen.id3)); path = sys.argv[1]\n"
                           + script,
                       path},
         .pipeOutput = true});
    const QString output = python.readAll();
    EXPECT_EQ(python.wait(), 0) << python.errorText().toStdString();
    return output;
}

} // namespace

TEST(Id3, EveryVersionIsReadBackByUsAndByMutagen)
{
    const QTemporaryDir folder;
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        const QByteArray tag = ZVid3Converter::dataFromTags(everything(), version);
        EXPECT_EQ(Cid3Header::TagSize(tag), tag.size());
        EXPECT_EQ(ZVid3Converter::tagsFromRawData(tag), everything());

        writeFile(folder.filePath("tag"), tag);
        EXPECT_EQ(
            mutagen(R"(t = ID3(path)
print(t.version[1], *(t[k] for k in 'TIT2 TPE1 TALB TPE2 TPE3 TCOM TDRC TRCK TCON COMM::eng TIT3 USLT::eng TCOP TPUB '
    'TSRC TXXX:PRODUCER'.split()), t.get('WFED', ''), t['APIC:'].mime, t['APIC:'].data.hex(), sep='|', end=''))",
                    folder.filePath("tag")),
            QString::number(version)
                + "|Ünï 音 🎵|Zoë|Album|Band|Baton|Quill|1999|3/12|Jazz|two\nlines Ā|About|la la|© us|Press|"
                  "USRC17607839|Desk|"
                + (version == 2 ? "" : "https://example.org/feed") + "|image/jpeg|" + image.toHex());
    }
}

TEST(Id3, DatesDiscsTextsOfTheUsersAndOtherPicturesTravelInEveryVersion)
{
    Metadata metadata{{meta::year, "2010-10-11"},
                      {"ZVVorbisComment-DISCNUMBER", "2/3"},
                      {"ZVVorbisComment-REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
                      {"ZVVorbisComment-ARTISTS", QStringList{"One", "Two"}},
                      {meta::artwork, image}};
    Metadata expected = metadata;
    carried::addOtherPicture(metadata, {image, "image/jpeg", 4, "back"});
    carried::addOtherPicture(metadata, {image, "image/jpeg", 0, "back"});
    // Frames of a kind differ in their descriptions.
    carried::addOtherPicture(expected, {image, "image/jpeg", 4, "back"});
    carried::addOtherPicture(expected, {image, "image/jpeg", 0, "back (2)"});
    const QTemporaryDir folder;
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "ID3v2." << version);
        const QByteArray tag = ZVid3Converter::dataFromTags(metadata, version);
        if (version == 2)
            expected["ZVVorbisComment-ARTISTS"] = "One/Two";
        else
            expected["ZVVorbisComment-ARTISTS"] = QStringList{"One", "Two"};
        EXPECT_EQ(ZVid3Converter::tagsFromRawData(tag), expected) << version;

        writeFile(folder.filePath("tag"), tag);
        EXPECT_EQ(mutagen(R"(t = ID3(path)
print(t['TDRC'], t['TPOS'], t['TXXX:REPLAYGAIN_TRACK_GAIN'], '+'.join(t['TXXX:ARTISTS'].text),
      *(f'{p.type:d} {p.desc} {len(p.data)}' for p in t.getall('APIC')), sep='|', end=''))",
                          folder.filePath("tag")),
                  QString("2010-10-11|2/3|-6.50 dB|%1|3  %2|4 back %2|0 back (2) %2")
                      .arg(version == 2 ? "One/Two" : "One+Two")
                      .arg(image.size()))
            << version;
    }
}

TEST(Id3, ReadsWhatMutagenWrites)
{
    const QTemporaryDir folder;
    for (const int version : {3, 4}) {
        const QString path = folder.filePath(QString::number(version));
        mutagen(QString(R"(t = ID3()
for frame in [TIT2(0, 'Zoë'), TPE1(1, ['Ā', 'B']), TALB(2, '音🎵'), TCOM(3, 'ß音'), TDRC(0, '2001'), TCON(0, '(17)'),
        COMM(0, 'eng', 'iTunNORM', '0'), COMM(0, 'eng', 'a', 'b'), COMM(1, 'eng', '', 'the main one'),
        TXXX(0, 'other', 'x'), TXXX(1, 'Producer', 'Desk'), PRIV('someone', b'else'),
        APIC(0, 'image/png', 4, 'back', b'b'), APIC(1, 'image/png', 3, 'front', b'\0\0front')]:
    t.add(frame)
t.save(path, v2_version=%1))")
                    .arg(version),
                path);

        // Version 3 as mutagen writes it joins the artists; version 4 keeps them apart, and the
        // second travels beside the first.
        Metadata expected{{meta::title, "Zoë"},
                          {meta::artist, version == 3 ? "Ā/B" : "Ā"},
                          {meta::album, "音🎵"},
                          {meta::composer, "ß音"},
                          {meta::year, "2001"},
                          {meta::genre, "Rock"},
                          {meta::producer, "Desk"},
                          {meta::comment, "the main one"},
                          {meta::artwork, QByteArray("\0\0front", 7)},
                          {"ZVVorbisComment-other", "x"}};
        if (version == 4)
            expected["ZVVorbisComment-ARTIST"] = "B";
        carried::addOtherPicture(expected, {"b", "image/png", 4, "back"});
        Metadata read = ZVid3Converter::tagsFromRawData(contentsOf(path));
        // The comments that are not shown and another program's data stay as they were, and a save
        // without ID3 names them; the loudness of the sound as it was encoded goes.
        EXPECT_EQ(ZVid3Converter::framesLostIn(read, 0), QStringList({"COMM (a)", "PRIV"})) << version;
        EXPECT_EQ(ZVid3Converter::framesLostIn(read, version), QStringList()) << version;
        read.remove(carried::id3FramesKey);
        EXPECT_EQ(read, expected) << version;
    }
}

TEST(Id3, TotalsJoinTheirNumbersAndTheOrganizationThePublisher)
{
    const QTemporaryDir folder;
    const struct {
        Metadata metadata;
        QString frames;
    } cases[] = {
        {{{meta::track, "3"},
          {"ZVVorbisComment-TRACKTOTAL", "12"},
          {"ZVVorbisComment-DISCNUMBER", "1"},
          {"ZVVorbisComment-DISCTOTAL", "2"},
          {"ZVVorbisComment-ORGANIZATION", "Label"}},
         "TPOS=1/2 TPUB=Label TRCK=3/12"},
        // A number that holds its total keeps it, and a publisher stays first.
        {{{meta::track, "3/10"},
          {"ZVVorbisComment-TRACKTOTAL", "12"},
          {meta::publisher, "Press"},
          {"ZVVorbisComment-ORGANIZATION", QStringList{"Press", "Label"}}},
         "TPUB=Press+Label TRCK=3/10 TXXX:TRACKTOTAL=12"},
        // Without a number, the total stays as it came.
        {{{"ZVVorbisComment-TRACKTOTAL", "12"}}, "TXXX:TRACKTOTAL=12"},
    };
    for (const auto& [metadata, frames] : cases) {
        writeFile(folder.filePath("tag"), ZVid3Converter::dataFromTags(metadata, 3));
        EXPECT_EQ(mutagen(R"(t = ID3(path)
print(*sorted(f'{k}={"+".join(map(str, v.text))}' for k, v in t.items() if k != 'PRIV:com.Brindlecor.Korvane'),
      end=''))",
                          folder.filePath("tag")),
                  frames);
    }
}

TEST(Id3, ValuesInFramesOfTheirOwnAreAllRead)
{
    // Two artists, each in a frame of its own, and a year in both of the frames that writers use.
    const QByteArray tag = QByteArray::fromHex("494433 0300 00 0000003f"
                                               "54504531 00000006 0000 00 4669727374"
                                               "54504531 00000007 0000 00 5365636f6e64"
                                               "54594552 00000005 0000 00 31393939"
                                               "54445243 00000005 0000 00 32303030");
    const Metadata read = ZVid3Converter::tagsFromRawData(tag);
    EXPECT_EQ(read.value(meta::artist), "First");
    EXPECT_EQ(read.value("ZVVorbisComment-ARTIST"), "Second");
    EXPECT_EQ(read.value(meta::year), "1999");
    EXPECT_FALSE(read.contains("ZVVorbisComment-DATE"));
}

TEST(Id3, ReadsTheRarerLayouts)
{
    const struct {
        const char* what;
        QByteArray hex;
        QString title;
    } cases[] = {
        {"unsynchronised 2.3", "494433 0300 80 0000000f 54495432 00000004 0000 00 41 ff00 e0", "Aÿà"},
        {"unsynchronised frame with its length",
         "494433 0400 00 00000013 54495432 00000009 0003 00000004 0041ff00e0", "Aÿà"},
        {"extended 2.3", "494433 0300 40 00000016 00000006 0000 00000000 54495432 00000002 0000 0041", "A"},
        {"extended 2.4", "494433 0400 40 00000012 00000006 0100 54495432 00000002 0000 0041", "A"},
        {"footer", "494433 0400 10 0000000c 54495432 00000002 0000 0041 334449 0400 10 0000000c", "A"},
        {"plain size in 2.4",
         "494433 0400 00 0000020a 54495432 00000100 0000 00" + QByteArray("41").repeated(255),
         QString(255, 'A')},
        {"encrypted", "494433 0300 00 0000000c 54495432 00000002 0040 0041", ""},
        {"lying frame", "494433 0300 00 0000000c 54495432 ffffffff 0000 0041", ""},
    };
    for (const auto& [what, hex, title] : cases) {
        SCOPED_TRACE(what);
        CIOHandle stream(QByteArray::fromHex(hex) + "RIFF");
        Cid3Header header;
        Metadata metadata;
        EXPECT_TRUE(header.ParseFromStream(stream)) << what;
        ZVid3Converter::extractMetadata(metadata, header);
        EXPECT_EQ(metadata[meta::title].toString(), title) << what;
        EXPECT_EQ(stream.Read<ChunkID>(), ChunkID("RIFF")) << what;
    }
}

TEST(Id3, ByteOrderMarksAreNoText)
{
    // The body of a year frame, its encoding byte first.
    const struct {
        const char* what;
        const char* hex;
        QString year;
    } cases[] = {
        {"UTF-16, a mark alone", "01feff", ""},
        {"UTF-16, a mark and a terminator", "01fffe0000", ""},
        {"UTF-16, the mark twice", "01fffefffe", ""},
        {"Latin-1 that is UTF-16, empty", "00feff", ""},
        {"UTF-8 that is UTF-16, empty", "03fffe", ""},
        {"Latin-1 that is UTF-16", "00fffe3200300031003000", "2010"},
        {"plain Latin-1", "0032303130", "2010"},
    };
    for (const int version : {3, 4}) {
        for (const auto& [what, hex, year] : cases) {
            const Cid3Header tag{.version = version,
                                 .frames = {{version == 3 ? "TYER" : "TDRC", QByteArray::fromHex(hex)}}};
            EXPECT_EQ(ZVid3Converter::tagsFromRawData(tag.Flatten()).value(meta::year).toString(), year)
                << what << ", version " << version;
        }
    }
}

TEST(Id3, DamageLosesOnlyWhatItTouches)
{
    std::mt19937 random(1);
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "ID3v2." << version);
        const QByteArray whole = ZVid3Converter::dataFromTags(everything(), version);
        for (qsizetype length = 0; length < whole.size(); ++length) {
            Metadata merged = everything();
            merged.insert(ZVid3Converter::tagsFromRawData(whole.first(length)));
            ASSERT_EQ(merged, everything()) << length;
        }
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = whole;
            for (int hit = 0; hit < 6; ++hit)
                damaged[qsizetype(random() % damaged.size())] = char(random() % 2 ? random() : random() % 4);
            ASSERT_NO_THROW(ZVid3Converter::tagsFromRawData(damaged));
        }
    }
}
