#include "app/formats/mp4/Mp4Tags.h"

#include "app/formats/AVFormatTesting.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

TEST(AVFormat, CoversGoInAsPNGOrJPEG)
{
    const auto coverIn = [](const QByteArray& picture) {
        return mp4Tags::parseItemList(mp4Tags::itemList({{meta::artwork, picture}}))
            .value(meta::artwork)
            .toByteArray();
    };
    EXPECT_EQ(coverIn(pngImage(Qt::darkCyan)), pngImage(Qt::darkCyan));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(pngImage(Qt::darkCyan)).save(&buffer, "BMP");
    const QByteArray converted = coverIn(bmp);
    EXPECT_TRUE(converted.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted).size(), QImage::fromData(pngImage(Qt::darkCyan)).size());
    EXPECT_TRUE(coverIn("no picture at all").isEmpty());
}

TEST(AVFormat, DamagedItemListsAreReadWithinTheirBounds)
{
    QByteArray list = mp4Tags::itemList({{meta::title, "Song"}, {meta::track, "7"}});
    EXPECT_EQ(mp4Tags::parseItemList(list).value(meta::title), "Song");
    EXPECT_EQ(mp4Tags::parseItemList(list).value(meta::track), "7");
    // An item that claims more than the list holds ends the reading, and nothing is read past the end.
    list[11] = char(0x7f);
    for (qsizetype cut = 0; cut < list.size(); ++cut)
        mp4Tags::parseItemList(list.left(cut));
    EXPECT_FALSE(mp4Tags::parseItemList(list).contains(meta::title));
}

TEST(AVFormat, TheMovieAtomIsFoundBehindMediaOfAnySize)
{
    const Folder folder;
    const auto atom = [](const char* name, const QByteArray& body) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(body.size() + 8), bytes.data());
        return bytes + QByteArray(name, 4) + body;
    };
    // Media with a size of 64 bits, as the muxers write them past 4 GiB.
    QByteArray media = QByteArray::fromHex("000000016d646174") + QByteArray(8, '\0') + QByteArray(100, 'm');
    qToBigEndian<quint64>(quint64(media.size()), media.data() + 8);
    const QByteArray head = atom("ftyp", "M4A \0\0\0\0") + media;
    const QByteArray movie = atom(
        "moov", atom("udta", atom("meta", QByteArray(4, '\0') + mp4Tags::itemList({{meta::title, "T"}}))));
    const QString path = folder.path("made.m4a");
    writeFile(path, head + movie);
    EXPECT_EQ(mp4Tags::read(path).value(meta::title), "T");

    mp4Tags::write(path, {{meta::title, "U"}});
    EXPECT_EQ(mp4Tags::read(path).value(meta::title), "U");
    EXPECT_TRUE(contentsOf(path).startsWith(head));

    // Media that claim more than the file holds end the search; so does a cut anywhere.
    QByteArray damaged = head + movie;
    damaged[24] = char(0x7f);
    writeFile(path, damaged);
    EXPECT_TRUE(mp4Tags::read(path).isEmpty());
    EXPECT_THROW(mp4Tags::write(path, {{meta::title, "V"}}), ZVError);
    for (qsizetype cut = 0; cut < head.size() + movie.size(); cut += 7) {
        writeFile(path, (head + movie).left(cut));
        EXPECT_FALSE(mp4Tags::read(path).contains(meta::title)) << cut;
    }
}

TEST(AVFormat, GenresOfTheID3ListGoByNumberAndOthersByName)
{
    const auto genreItem = [](const char* name, const QByteArray& payload) {
        const auto atom = [](const QByteArray& type, const QByteArray& body) {
            QByteArray size(4, '\0');
            qToBigEndian(quint32(body.size() + 8), size.data());
            return size + type + body;
        };
        const quint32 type = QByteArrayView(name) == "gnre" ? 0 : 1;
        QByteArray header(8, '\0');
        qToBigEndian(type, header.data());
        return atom("ilst", atom(QByteArray(name, 4), atom("data", header + payload)));
    };
    EXPECT_EQ(mp4Tags::itemList({{meta::genre, "Ambient"}}), genreItem("gnre", QByteArray::fromHex("001b")));
    EXPECT_EQ(mp4Tags::itemList({{meta::genre, "Blues"}}), genreItem("gnre", QByteArray::fromHex("0001")));
    const struct {
        const char* name;
        QByteArray payload;
        QString genre;
    } cases[] = {
        {"gnre", QByteArray::fromHex("001b"), "Ambient"}, {"gnre", QByteArray::fromHex("0011"), "Reggae"},
        {"gnre", QByteArray::fromHex("0000"), ""},        {"gnre", QByteArray::fromHex("7fff"), ""},
        {"\xA9gen", "Trip Ostinato", "Trip Ostinato"},
    };
    for (const auto& [name, payload, genre] : cases)
        EXPECT_EQ(mp4Tags::parseItemList(genreItem(name, payload)).value(meta::genre).toString(), genre)
            << payload.toHex().constData();
    const QByteArray named = mp4Tags::itemList({{meta::genre, "Trip Ostinato"}});
    EXPECT_TRUE(named.contains("\xA9gen") && !named.contains("gnre"));
    EXPECT_EQ(mp4Tags::parseItemList(named).value(meta::genre), "Trip Ostinato");
}

TEST(AVFormat, TotalsJoinTheirNumbersAndTheOrganizationThePublisher)
{
    const Metadata read =
        mp4Tags::parseItemList(mp4Tags::itemList({{meta::track, "3"},
                                                  {"ZVVorbisComment-TRACKTOTAL", "12"},
                                                  {"ZVVorbisComment-DISCNUMBER", "1"},
                                                  {"ZVVorbisComment-DISCTOTAL", "2"},
                                                  {"ZVVorbisComment-ORGANIZATION", "Label"}}));
    EXPECT_EQ(read, (Metadata{{meta::track, "3 / 12"},
                              {"ZVVorbisComment-DISCNUMBER", "1 / 2"},
                              {meta::publisher, "Label"}}));
}
