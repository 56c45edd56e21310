/*
 * Drives a preset store through a real JSON file in a temporary folder and checks its getters, its
 * change signals and what ends up on disk. Tests that start from existing data write the JSON
 * first, since the store reads it when constructed, and then compare the file with what they
 * wrote. Others delete the file in mid-test, so that its return or absence shows whether the next
 * call saved. The last test carries presets from one store to another through an exchange file.
 */
#include "Stores/UserPresetStore.h"

#include "Infrastructure/UserPresetTransfer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// googletest builds a new fixture for each test, so each starts with an empty folder and no
// presets file. Stores are locals of the test bodies and are gone before the folder is removed.
class UserPresetStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // The "nested" folder does not exist at first, which lets the first test see that the store
    // creates it.
    QString path() const { return dir.filePath(QStringLiteral("nested/presets.json")); }

    // Replaces the whole file. The QFile closes when the helper returns, so a store built
    // afterwards reads the complete text. A failed ASSERT leaves only this helper, and the calling
    // test would carry on.
    void writeFile(const nlohmann::json &json)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump()));
    }
    // Gives a JSON null when the file cannot be opened, so a comparison with real content fails
    // instead of crashing. Text that is not valid JSON makes parse throw, which fails the test.
    nlohmann::json fileJson() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::json::parse(file.readAll().toStdString());
    }
    // Removes the file but not the store's memory. A later written() is then true only if a call
    // in between has saved.
    void forgetFile() { QFile::remove(path()); }
    bool written() const { return QFile::exists(path()); }

    static UserExportPreset preset(const QString &id, const QString &name)
    {
        UserExportPreset p;
        p.id = id;
        p.name = name;
        return p;
    }

    // Builds a presets file by hand. Without an id the "defaultPresetId" key is left out rather
    // than set to null, which matters to the tests that compare the whole JSON.
    static nlohmann::json file(const char *type, std::optional<std::string> id, QList<UserExportPreset> presets)
    {
        nlohmann::json json{{"defaultExportType", type}, {"presets", nlohmann::json::array()}};
        if (id)
            json["defaultPresetId"] = *id;
        for (const auto &p : presets)
            json["presets"].push_back(p);
        return json;
    }
};

} // namespace

TEST_F(UserPresetStoreTest, FirstStartCreatesTheFolderAndWritesNothing)
{
    UserPresetStore store(path());
    EXPECT_TRUE(QDir(QFileInfo(path()).absolutePath()).exists());
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_EQ(store.defaultExportType(), ExportType::master);
    EXPECT_EQ(store.defaultPresetId(), std::nullopt);
    EXPECT_FALSE(written());
}

// A default that cannot be honoured is corrected in memory and on disk already at load, while a
// valid one leaves the file's content as it was.
TEST_F(UserPresetStoreTest, InvalidDefaultsFallBackToMasterAndAreRewritten)
{
    const auto kept = preset(QStringLiteral("kadrel.user.A"), QStringLiteral("A"));
    struct Row {
        const char *label;
        nlohmann::json json;
        ExportType type;
        std::optional<QString> id;
        bool rewritten;
    };
    // A default is valid only as a matching pair of type and id: "master" must have no id, and
    // "user-preset" must name a preset in the list. The valid built-in row has an empty list,
    // because built-in ids do not depend on the user's presets.
    const std::vector<Row> rows{
        {"custom", file("custom", std::nullopt, {kept}), ExportType::master, std::nullopt, true},
        {"audio", file("audio", std::nullopt, {kept}), ExportType::master, std::nullopt, true},
        {"unknown text", file("something-new", std::nullopt, {kept}), ExportType::master, std::nullopt, true},
        {"master with an id", file("master", "kadrel.user.A", {kept}), ExportType::master, std::nullopt, true},
        {"missing user preset", file("user-preset", "kadrel.user.GONE", {kept}), ExportType::master, std::nullopt, true},
        {"unknown built-in", file("builtin-preset", "kadrel.builtin.p99", {kept}), ExportType::master, std::nullopt, true},
        {"valid user preset", file("user-preset", "kadrel.user.A", {kept}), ExportType::userPreset,
         QStringLiteral("kadrel.user.A"), false},
        {"valid built-in", file("builtin-preset", "kadrel.builtin.p02", {}), ExportType::builtinPreset,
         QStringLiteral("kadrel.builtin.p02"), false},
    };
    for (const auto &row : rows) {
        writeFile(row.json);
        const QByteArray before = QFile(path()).exists() ? QByteArray::fromStdString(row.json.dump()) : QByteArray();
        UserPresetStore store(path());
        EXPECT_EQ(store.defaultExportType(), row.type) << row.label;
        EXPECT_EQ(store.defaultPresetId(), row.id) << row.label;
        const nlohmann::json after = fileJson();
        if (row.rewritten) {
            EXPECT_EQ(after["defaultExportType"], "master") << row.label;
            EXPECT_FALSE(after.contains("defaultPresetId")) << row.label;
        } else {
            // Compares parsed JSON, so key order and spacing do not count, but any added, lost or
            // changed key does.
            EXPECT_EQ(after, row.json) << row.label;
        }
    }
}

// One preset that cannot be decoded makes the store start empty, and the default that pointed to
// it falls back to master. Unlike a merely invalid default, this is not written back at load, so
// the user's data stays in place until something is saved.
TEST_F(UserPresetStoreTest, UnreadablePresetKeepsNothingAndTheFileIsKeptAsideBeforeTheNextWrite)
{
    nlohmann::json json = file("user-preset", "kadrel.user.A", {preset(QStringLiteral("kadrel.user.A"), QStringLiteral("A"))});
    json["presets"][0]["codec"] = "vp9";
    writeFile(json);
    {
        UserPresetStore store(path());
        EXPECT_TRUE(store.presets().isEmpty());
        EXPECT_EQ(store.defaultExportType(), ExportType::master);
        EXPECT_EQ(fileJson(), json) << "not touched at load";
        // The first save after the failed load. It must move or copy the old file aside before
        // writing, or the unreadable presets would be lost.
        store.add(QStringLiteral("New"), SegmentExportSettings());
    }
    const QStringList kept = QDir(QFileInfo(path()).absolutePath())
                                 .entryList({QStringLiteral("presets.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // The new file holds just the added preset; nothing from the unreadable list is merged in.
    EXPECT_EQ(fileJson()["presets"].size(), 1u);

    // Optional keys may be missing; folder names are cleaned in memory only.
    nlohmann::json lenient = file("master", std::nullopt, {preset(QStringLiteral("a"), QStringLiteral("A")),
                                                           preset(QStringLiteral("b"), QStringLiteral("B"))});
    // "  Web  " is trimmed to "Web", and a name of blanks alone becomes no folder name at all.
    lenient["presets"][0]["exportFolderName"] = "  Web  ";
    lenient["presets"][1]["exportFolderName"] = "   ";
    writeFile(lenient);
    UserPresetStore store(path());
    ASSERT_EQ(store.presets().size(), 2);
    EXPECT_EQ(store.presets().at(0).exportFolderName, QStringLiteral("Web"));
    EXPECT_EQ(store.presets().at(1).exportFolderName, std::nullopt);
    EXPECT_EQ(store.presets().at(0).size, std::nullopt);
    // The cleaned names must not reach the disk merely because the file was opened.
    EXPECT_EQ(fileJson(), lenient);
}

TEST_F(UserPresetStoreTest, AddUpdateAndMakePreset)
{
    UserPresetStore store(path());
    QSignalSpy presetsSpy(&store, &UserPresetStore::presetsChanged);
    SegmentExportSettings settings;
    settings.codec = ExportCodec::hevc;
    settings.size = 720;
    const UserExportPreset added = store.add(QStringLiteral("Web"), settings);
    EXPECT_TRUE(added.id.startsWith(QStringLiteral("kadrel.user.")));
    // The prefix takes 12 characters, which leaves 36 for the unique part. The next check compares
    // that part with its upper-case form, so a lower-case letter would fail while digits and
    // hyphens pass.
    EXPECT_EQ(added.id.size(), 48);
    EXPECT_EQ(added.id.mid(12), added.id.mid(12).toUpper());
    // Only codec and size were set above; the values from here to the format are what a new preset
    // holds for settings left alone.
    EXPECT_EQ(added.crf, 23);
    EXPECT_EQ(added.bitrate, 8.0);
    EXPECT_EQ(added.preset, EncoderPreset::medium);
    EXPECT_EQ(added.rateControlMode, RateControlMode::crf);
    EXPECT_EQ(added.format, ExportFormat::mp4);
    EXPECT_EQ(added.size, 720);
    EXPECT_EQ(store.get(added.id), added);
    EXPECT_EQ(presetsSpy.count(), 1);
    EXPECT_EQ(fileJson()["presets"][0]["id"], added.id.toStdString());

    EXPECT_TRUE(store.setExportFolderName(added.id, QStringLiteral("  Web out ")));
    EXPECT_EQ(store.get(added.id)->exportFolderName, QStringLiteral("Web out"));
    forgetFile();
    // A blank name keeps the stored one and nullopt keeps the settings, so nothing changes. The
    // call still succeeds and saves, but emits no signal: the count of 2 comes from add and the
    // folder name.
    EXPECT_TRUE(store.update(added.id, QStringLiteral("   "), std::nullopt));
    EXPECT_EQ(store.get(added.id)->name, QStringLiteral("Web"));
    EXPECT_TRUE(written()) << "always writes";
    EXPECT_EQ(presetsSpy.count(), 2) << "the unchanged update signals nothing";

    SegmentExportSettings newer;
    newer.codec = ExportCodec::av1;
    EXPECT_TRUE(store.update(added.id, QStringLiteral(" Web 2 "), newer));
    const auto updated = *store.get(added.id);
    EXPECT_EQ(updated.name, QStringLiteral("Web 2"));
    EXPECT_EQ(updated.codec, ExportCodec::av1);
    // New settings replace the codec but leave the folder name, which is changed through its own
    // setter.
    EXPECT_EQ(updated.exportFolderName, QStringLiteral("Web out"));
    EXPECT_FALSE(store.update(QStringLiteral("nope"), QStringLiteral("x"), std::nullopt));

    // Unlike update, setting the folder name it already has succeeds without saving.
    forgetFile();
    EXPECT_TRUE(store.setExportFolderName(added.id, QStringLiteral("Web out")));
    EXPECT_FALSE(written());
    // No value, a null string and blanks all clear the folder name. "X" is set before each one so
    // that there is something to clear.
    for (const std::optional<QString> &clear : {std::optional<QString>(), std::optional<QString>(QString()),
                                                std::optional<QString>(QStringLiteral("   "))}) {
        EXPECT_TRUE(store.setExportFolderName(added.id, QStringLiteral("X")));
        EXPECT_TRUE(store.setExportFolderName(added.id, clear));
        EXPECT_EQ(store.get(added.id)->exportFolderName, std::nullopt);
    }
    EXPECT_FALSE(store.setExportFolderName(QStringLiteral("nope"), QStringLiteral("X")));
}

TEST_F(UserPresetStoreTest, DefaultsAndDeletion)
{
    UserPresetStore store(path());
    const auto a = store.add(QStringLiteral("A"), SegmentExportSettings());
    QSignalSpy typeSpy(&store, &UserPresetStore::defaultExportTypeChanged);
    QSignalSpy idSpy(&store, &UserPresetStore::defaultPresetIdChanged);

    // The add above has saved the file, so it must go before the rejected calls can be checked for
    // writing.
    forgetFile();
    // Four calls that must change nothing: a user-preset type with no preset chosen, the type
    // already in force, and two unknown ids.
    store.setDefaultExportType(ExportType::userPreset);
    store.setDefaultExportType(ExportType::master);
    store.setDefaultPreset(QStringLiteral("kadrel.user.missing"));
    store.setDefaultBuiltInPreset(QStringLiteral("kadrel.builtin.p99"));
    EXPECT_FALSE(written());
    EXPECT_EQ(typeSpy.count(), 0);

    store.setDefaultBuiltInPreset(QStringLiteral("kadrel.builtin.p03"));
    EXPECT_EQ(store.defaultBuiltInPreset()->presetID, QStringLiteral("kadrel.builtin.p03"));
    // Just one of the two default getters has a value at a time, depending on the current type.
    EXPECT_EQ(store.defaultPreset(), std::nullopt);
    store.setDefaultPreset(a.id);
    EXPECT_EQ(store.defaultPreset(), a);
    EXPECT_EQ(store.defaultBuiltInPreset(), std::nullopt);
    EXPECT_EQ(fileJson()["defaultExportType"], "user-preset");
    // Master to built-in and built-in to user preset make two changes, each altering both type and
    // id. The ignored calls added none.
    EXPECT_EQ(typeSpy.count(), 2);
    EXPECT_EQ(idSpy.count(), 2);

    // Deleting the default preset must also reset the default, or the file would name a preset
    // that no longer exists. A second removal finds nothing and returns false.
    EXPECT_TRUE(store.remove(a.id));
    EXPECT_EQ(store.defaultExportType(), ExportType::master);
    EXPECT_EQ(store.defaultPresetId(), std::nullopt);
    EXPECT_FALSE(fileJson().contains("defaultPresetId"));
    EXPECT_FALSE(store.remove(a.id));
}

TEST_F(UserPresetStoreTest, ImportKeepBothAndOverwrite)
{
    writeFile(file("master", std::nullopt,
                   {preset(QStringLiteral("id-fast"), QStringLiteral("Fast")),
                    preset(QStringLiteral("id-fast2"), QStringLiteral("Fast (2)"))}));
    {
        UserPresetStore store(path());
        const auto incoming = preset(QStringLiteral("id-fast"), QStringLiteral("Fast"));
        EXPECT_EQ(store.conflictingPresets({incoming, preset(QString(), QStringLiteral("x"))}).size(), 1);
        // Keeping both gives the incoming preset a new id and a free name: "Fast" and "Fast (2)"
        // are taken, so it becomes "Fast (3)" at the end of the list.
        const auto summary = store.importPresets({incoming}, UserPresetStore::ImportMode::keepBoth);
        EXPECT_EQ(summary.added, 1);
        EXPECT_EQ(summary.updated, 0);
        ASSERT_EQ(store.presets().size(), 3);
        EXPECT_EQ(store.presets().at(2).name, QStringLiteral("Fast (3)"));
        EXPECT_TRUE(store.presets().at(2).id.startsWith(QStringLiteral("kadrel.user.")));
    }
    // Overwriting goes by id. In the second pass a preset named "Fast" replaces id-fast2, but
    // id-fast already has that name, so the result is still "Fast (2)". The file is written anew
    // in each pass, so the first does not affect the second.
    for (const auto &[storedId, expectedName] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("id-fast"), QStringLiteral("Fast")},
                                                  {QStringLiteral("id-fast2"), QStringLiteral("Fast (2)")}}) {
        auto stored = preset(QStringLiteral("id-fast2"), QStringLiteral("Fast (2)"));
        stored.exportFolderName = QStringLiteral("Kept");
        writeFile(file("master", std::nullopt, {preset(QStringLiteral("id-fast"), QStringLiteral("Fast")), stored}));
        UserPresetStore store(path());
        auto incoming = preset(storedId, QStringLiteral("Fast"));
        incoming.crf = 30;
        const auto summary = store.importPresets({incoming}, UserPresetStore::ImportMode::overwrite);
        EXPECT_EQ(summary.updated, 1);
        EXPECT_EQ(summary.total(), 1);
        ASSERT_EQ(store.presets().size(), 2);
        const auto replaced = *store.get(storedId);
        EXPECT_EQ(replaced.name, expectedName);
        EXPECT_EQ(replaced.crf, 30);
        if (storedId == QStringLiteral("id-fast2"))
            EXPECT_EQ(replaced.exportFolderName, QStringLiteral("Kept")) << "the stored folder name stays";
    }
}

TEST_F(UserPresetStoreTest, ImportIdsAndEmptyInput)
{
    UserPresetStore store(path());
    EXPECT_EQ(store.importPresets({}, UserPresetStore::ImportMode::keepBoth).total(), 0);
    EXPECT_FALSE(written());

    auto withFolder = preset(QStringLiteral("same"), QStringLiteral("One"));
    // An id repeated within one import does not overwrite the entry just added: the first "same"
    // keeps it and the second gets another. A blank id is replaced too, so all three count as
    // added even in overwrite mode.
    const auto summary = store.importPresets({withFolder, preset(QStringLiteral("same"), QStringLiteral("Two")),
                                              preset(QStringLiteral("   "), QStringLiteral("Blank"))},
                                             UserPresetStore::ImportMode::overwrite);
    EXPECT_EQ(summary.added, 3);
    ASSERT_EQ(store.presets().size(), 3);
    EXPECT_EQ(store.presets().at(0).id, QStringLiteral("same"));
    EXPECT_NE(store.presets().at(1).id, QStringLiteral("same"));
    EXPECT_TRUE(store.presets().at(2).id.startsWith(QStringLiteral("kadrel.user.")));
    EXPECT_EQ(fileJson()["presets"].size(), 3u);

    // Now "same" is stored, so this import replaces it. An incoming folder name wins over the
    // stored one, which stays only when the import brings none.
    auto replacement = preset(QStringLiteral("same"), QStringLiteral("One"));
    replacement.exportFolderName = QStringLiteral("New folder");
    store.importPresets({replacement}, UserPresetStore::ImportMode::overwrite);
    EXPECT_EQ(store.get(QStringLiteral("same"))->exportFolderName, QStringLiteral("New folder"));
}

TEST_F(UserPresetStoreTest, ExportThenImportRoundTrip)
{
    UserPresetStore source(path());
    SegmentExportSettings settings;
    settings.rateControlMode = RateControlMode::cbr;
    settings.bitrate = 12;
    // Set away from 23 on purpose, to show that the exchange file drops it under constant bit
    // rate.
    settings.crf = 30;
    settings.hardwareEngines = {{HardwareEngine::videotoolbox, HardwareControlMode::quality, 70, std::nullopt}};
    settings.useHardwareEncoder = true;
    const auto made = source.add(QStringLiteral("Share"), settings);
    source.setExportFolderName(made.id, QStringLiteral("Shared"));

    QTemporaryDir other;
    const QString exchange = other.filePath(QStringLiteral("exchange.json"));
    UserPresetTransfer::write(source.presets(), exchange);
    QFile file(exchange);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = UserPresetTransfer::decode(file.readAll());

    // The target has its own folder and starts empty, so nothing conflicts.
    UserPresetStore target(other.filePath(QStringLiteral("presets.json")));
    EXPECT_TRUE(target.conflictingPresets(decoded).isEmpty());
    target.importPresets(decoded, UserPresetStore::ImportMode::keepBoth);
    ASSERT_EQ(target.presets().size(), 1);
    // Fetched again because "made" was copied before the folder name was set.
    UserExportPreset expected = *source.get(made.id);
    expected.crf = 23; // not written in bit-rate mode
    // Equality covers the id as well: without a conflict, keepBoth leaves the incoming id
    // unchanged.
    EXPECT_EQ(target.presets().constFirst(), expected);
}
