#include "app/window/ZVMetadataController.h"

#include "framework/core/CarriedTags.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

const QVariantList rows = {QVariantMap{{"pref", "ZVTitle"}, {"type", "String"}},
                           QVariantMap{{"pref", "ZVCompilation"}, {"type", "Boolean"}}};

} // namespace

TEST(MetadataSheet, EditsACopyAndAnEmptiedTextTakesItsKeyAway)
{
    const ScopedSetting list("ZVMetadataList", rows);
    ZVMetadataController sheet({{meta::comment, "old"}}, {});
    QTableWidget& table = *sheet.table();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 0)->text(), localized("ZVTitle-Name"));
    // Only text rows are typed into; the others are switches.
    EXPECT_TRUE(table.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table.item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table.item(1, 1)->flags() & Qt::ItemIsUserCheckable);

    table.item(0, 1)->setText("Song");
    table.item(1, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(sheet.metadata().value(meta::title).toString(), "Song");
    EXPECT_TRUE(sheet.metadata().value("ZVCompilation").toBool());
    table.item(0, 1)->setText({});
    EXPECT_FALSE(sheet.metadata().contains(meta::title));

    EXPECT_EQ(sheet.commentsField()->toPlainText(), "old");
    sheet.commentsField()->clear();
    EXPECT_FALSE(sheet.metadata().contains(meta::comment));
    sheet.setCommentType(1);
    EXPECT_EQ(sheet.commentsField()->placeholderText(), localized("Lyrics"));
    sheet.commentsField()->setPlainText("la la");
    EXPECT_EQ(sheet.metadata().value(meta::lyrics).toString(), "la la");
    EXPECT_FALSE(sheet.metadata().contains(meta::comment));
}

TEST(MetadataSheet, ClearingATagTakesItsFurtherValuesAwayAndChangingItKeepsThem)
{
    const ScopedSetting list("ZVMetadataList",
                             QVariantList{QVariantMap{{"pref", "ZVArtist"}, {"type", "String"}},
                                          QVariantMap{{"pref", "ZVAlbum"}, {"type", "String"}}});
    Metadata metadata{{meta::artist, "First"}, {meta::album, "An album"}};
    carried::add(metadata, "ARTIST", "Second");
    carried::add(metadata, "ALBUM", "A second album");
    carried::add(metadata, "ARTISTSORT", "First, The");
    ZVMetadataController sheet(metadata, {});
    QTableWidget& table = *sheet.table();
    // The sheet shows the first of several values.
    EXPECT_EQ(table.item(0, 1)->text(), "First");

    table.item(0, 1)->setText({});
    table.item(1, 1)->setText("Another album");
    // What a save then makes of the tags: a format without comments of its own takes the further values
    // into the keys.
    const Metadata saved = carried::withCommentsInKeys(sheet.metadata());
    EXPECT_FALSE(saved.contains(meta::artist));
    EXPECT_EQ(carried::values(saved, "ARTIST"), QStringList());
    EXPECT_EQ(saved.value(meta::album), "Another album");
    EXPECT_EQ(carried::values(saved, "ALBUM"), QStringList{"A second album"});
    EXPECT_EQ(carried::values(saved, "ARTISTSORT"), QStringList{"First, The"});
}

TEST(MetadataSheet, ArtworkIsAnImageFileAsItCame)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath("cover.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString text = folder.filePath("notes.png");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    ZVMetadataController sheet({}, "WAVE");
    EXPECT_FALSE(sheet.setArtworkFile(text));
    EXPECT_FALSE(sheet.metadata().contains(meta::artwork));
    ASSERT_TRUE(sheet.setArtworkFile(picture));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(sheet.metadata().value(meta::artwork).toByteArray(), file.readAll());
    sheet.clearArtwork();
    EXPECT_FALSE(sheet.metadata().contains(meta::artwork));
}

TEST(MetadataSheet, TheBitRateLine)
{
    EXPECT_EQ(bitrateText({}), localized("N/A"));
    EXPECT_EQ(bitrateText({{meta::bitrate, 128}}), localized("%@ kbps", QString("128")));
}
