#include "app/audiounits/PresetFiles.h"
#include "app/audiounits/Shaper.h"
#include "app/audiounits/ZVAURackArrayController.h"
#include "framework/core/ZVError.h"
#include "platform/system/PropertyList.h"
#include "support/Testing.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

float throughRack(const ZVAURackArrayController& rack, float sample)
{
    for (const RackEffect& effect : rack.effects())
        effect->render(AudioBlock(&sample, 1, 1, 1));
    return sample;
}

RackEntry shaper(const QString& identifier, const QVariantMap& settings, int number)
{
    return {std::make_shared<Shaper>(settings), identifier, identifier + '-' + QString::number(number)};
}

class Rack : public testing::Test {
protected:
    ZVTableView table;
    ZVAURackArrayController rack{&table};
};

} // namespace

TEST_F(Rack, OrderDecidesAndOneUndoRestoresIt)
{
    rack.append(shaper("Gain-ZV-Test", {{"factor", 4}}, 0));
    rack.append(shaper("Clip-ZV-Test", {{"ceiling", 0.5}}, 1));
    EXPECT_EQ(throughRack(rack, 0.25f), 0.5f);

    rack.selectRows(1);
    rack.moveSelection(-1);
    EXPECT_EQ(throughRack(rack, 0.25f), 1.0f);
    EXPECT_EQ(rack.settings()["effects"].toList()[0].toMap()["identifier"], "Clip-ZV-Test");

    ASSERT_TRUE(rack.undoStack().canUndo());
    rack.undoStack().undo();
    EXPECT_EQ(throughRack(rack, 0.25f), 0.5f);
    rack.undoStack().redo();
    EXPECT_EQ(throughRack(rack, 0.25f), 1.0f);

    // Nothing moves past the ends, and nothing is recorded for it.
    rack.selectRows(0);
    rack.moveSelection(-1);
    EXPECT_EQ(rack.undoStack().count(), 1);
}

TEST_F(Rack, DraggedRowsLandBeforeTheDropRowAndCanBeUndone)
{
    for (int number = 0; number < 4; ++number)
        rack.append(shaper("Gain-ZV-Test", {{"factor", number + 1}}, number));
    const auto factors = [&] {
        QList<int> found;
        for (const RackEntry& entry : rack.entries())
            found << entry.effect->settings()["factor"].toInt();
        return found;
    };
    rack.selectRows(0, 2);
    std::unique_ptr<QMimeData> dragged(rack.mimeData({rack.index(0), rack.index(1)}));
    ASSERT_TRUE(rack.dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(factors(), (QList<int>{3, 1, 2, 4}));
    EXPECT_EQ(rack.selectedRows(), (ZVGenericArrayController::Rows{1, 2}));

    rack.undoStack().undo();
    EXPECT_EQ(factors(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(rack.selectedRows(), (ZVGenericArrayController::Rows{0, 1}));

    // A change of the units themselves leaves no step that could bring a removed one back.
    rack.removeEntries({0});
    EXPECT_FALSE(rack.undoStack().canRedo());
    EXPECT_EQ(rack.rowCount(), 3);
}

TEST(RackRestoration, KeepsTheSavedOrderWhateverOrderUnitsAnswerIn)
{
    RackRestoration restoration(4);
    restoration.succeeded(2, shaper("C", {}, 2));
    restoration.failed(1, "Missing");
    EXPECT_FALSE(restoration.complete());
    restoration.succeeded(3, shaper("D", {}, 3));
    restoration.succeeded(0, shaper("A", {}, 0));
    // A second answer for a slot is ignored.
    restoration.failed(0, "Again");
    ASSERT_TRUE(restoration.complete());

    QStringList order;
    for (const RackEntry& entry : restoration.entries())
        order << entry.identifier;
    EXPECT_EQ(order, (QStringList{"A", "C", "D"}));
    EXPECT_EQ(restoration.failures(), QStringList{"Missing"});
    EXPECT_TRUE(RackRestoration(0).complete());
}

TEST(RackRestoration, FailedUnitsAreNamedWithAdviceForTheChannels)
{
    const auto [one, mono] = failedUnitsMessage({"Delay"}, 1);
    EXPECT_THAT(one.toStdString(), testing::HasSubstr("Delay could not be applied"));
    EXPECT_THAT(one.toStdString(), testing::HasSubstr("1 channel"));
    EXPECT_THAT(mono.toStdString(), testing::HasSubstr("stereo"));

    const auto [several, stereo] = failedUnitsMessage({"Delay", "Chorus"}, 2);
    EXPECT_THAT(several.toStdString(), testing::HasSubstr("Delay, Chorus could not be applied"));
    EXPECT_THAT(stereo.toStdString(), testing::HasSubstr("mono"));
    EXPECT_TRUE(failedUnitsMessage({}, 2).first.isEmpty());
}

TEST(PresetFiles, ExportedStateComesBackAsAPresetNamedAfterTheFile)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("Warm Room.aupreset");
    const QVariantMap state{{"gain", 0.5}, {"name", "old name"}, {"blob", QByteArray("\0\1", 2)}};
    writePresetFile(path, state);

    // The file is an XML property list that outside tools read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));

    const QVariantMap read = readPresetFile(path);
    EXPECT_EQ(read["name"], "Warm Room");
    const PresetImport imported = importPreset({}, read, [](const QString&) { return true; });
    ASSERT_EQ(imported.presets.size(), 1);
    EXPECT_TRUE(equalPropertyLists(imported.presets[0].toMap()["value"].toMap()["params"], read));
    EXPECT_EQ(imported.current, 0);

    EXPECT_THROW(writePresetFile(folder.filePath("missing/x.aupreset"), state), ZVError);
}

TEST(PresetFiles, FilesWithoutANameAreRefused)
{
    const QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"nameless", serializePropertyList(QVariantMap{{"gain", 1}})},
        {"list", serializePropertyList(QVariantList{QVariantMap{{"name", "x"}}})},
        {"garbage", "not a property list"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_THROW(readPresetFile(file.fileName()), ZVError) << name;
    }
}

TEST(PresetFiles, ImportingANameThatExistsAsksFirst)
{
    const QVariantList presets{QVariantMap{{"name", "A"}, {"value", QVariantMap{{"params", 1}}}},
                               QVariantMap{{"name", "B"}, {"value", QVariantMap{{"params", 2}}}}};
    const QVariantMap file{{"name", "A"}, {"gain", 3}};

    const PresetImport kept = importPreset(presets, file, [](const QString&) { return false; });
    EXPECT_FALSE(kept.added);
    EXPECT_EQ(kept.current, 0);
    EXPECT_EQ(kept.presets, presets);

    QString asked;
    const PresetImport replaced = importPreset(presets, file, [&](const QString& name) {
        asked = name;
        return true;
    });
    EXPECT_EQ(asked, "A");
    ASSERT_EQ(replaced.presets.size(), 2);
    EXPECT_EQ(replaced.presets[0].toMap()["name"], "B");
    EXPECT_EQ(replaced.presets[1].toMap()["value"].toMap()["params"].toMap()["gain"], 3);
    EXPECT_EQ(replaced.current, 1);
}

TEST(PresetFiles, OlderPresetsJoinAfterThePresentOnes)
{
    const auto preset = [](const QString& name, int value) {
        QVariantMap fields{{"value", value}};
        if (!name.isEmpty())
            fields["name"] = name;
        return QVariant(fields);
    };
    const QVariantList older{preset("A", 10), preset("", 11), preset("C", 12)};
    EXPECT_EQ(mergeOlderPresets({}, older), older);
    EXPECT_EQ(mergeOlderPresets({preset("A", 1), preset("B", 2)}, older),
              (QVariantList{preset("A", 1), preset("B", 2), preset("C", 12)}));
    EXPECT_EQ(mergeOlderPresets({preset("B", 2)}, {}), QVariantList{preset("B", 2)});
}
