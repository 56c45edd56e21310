/*
 * Checks how the preset store keeps the user's export presets and the default export choice in a
 * JSON file, from first start to failed writes. The tests share one fixture, which gives each test
 * its own temporary folder, a background writer and helpers to plant, read back or delete the
 * file. A typical test plants a file, constructs a store on it, awaits changes through
 * AsyncTest::run, then compares the store's memory with the parsed file. Since writes are queued,
 * a look at the file is only meaningful after the writer has been flushed, which the reading
 * helpers do themselves. Two of the tests also send presets through UserPresetTransfer into a
 * second store to show what an exchange file carries.
 */
#include "Stores/Config/UserPresetStore.h"

#include "Foundation/SerialFileWriter.h"
#include "Models/Config/UserPresetSummary.h"
#include "Models/Video/VideoInfo.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/UserPresetTransfer.h"
#include "Stores/UnsavedEdits.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <sys/stat.h>

namespace {

// Holds what each test needs to run a store against a real file. gtest builds a new fixture per
// test, so neither the folder nor the writer's queue carries over from one test to the next.
class UserPresetStoreTest : public ::testing::Test
{
protected:
    // Removed with its contents when the fixture is destroyed, so planted files, FIFOs and
    // set-aside copies need no clean-up in the tests.
    QTemporaryDir dir;
    // The stores write in the background; reading the file waits for them first.
    std::shared_ptr<SerialFileWriter> writer = std::make_shared<SerialFileWriter>();

    // The "nested" folder does not exist at first. That lets the first-start test see the store
    // create it, and it means a test that plants something here by hand has to make the folder
    // itself.
    QString path() const { return dir.filePath(QStringLiteral("nested/presets.json")); }

    // Plants the file as an earlier run would have left it, bypassing the store and its writer.
    // Call it before constructing the store that should load it.
    void writeFile(const nlohmann::json &json)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump()));
    }
    // Flushes first, so a write queued by the last change is included. A file that cannot be
    // opened gives a JSON null, which fails a comparison with an expected document instead of
    // throwing.
    nlohmann::json fileJson() const
    {
        writer->flush();
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::json::parse(file.readAll().toStdString());
    }
    // Deletes the file so that a later written() tells whether the next change wrote at all. The
    // flush has to come first: a write still queued would put the file back after the removal and
    // look like the work of that next change.
    void forgetFile()
    {
        writer->flush();
        QFile::remove(path());
    }
    // True when the file exists once the queue is empty. Without the flush, a "nothing was
    // written" check could pass merely because the write had not run yet.
    bool written() const
    {
        writer->flush();
        return QFile::exists(path());
    }
    // Lets the ends of the writes reach the store.
    static void settle() { QCoreApplication::processEvents(); }

    // Sets only the id and the name; everything else keeps the defaults of UserExportPreset.
    static UserExportPreset preset(const QString &id, const QString &name)
    {
        UserExportPreset p;
        p.id = id;
        p.name = name;
        return p;
    }

    // Builds the document in the shape the store reads. With no id the "defaultPresetId" key is
    // left out altogether, not set to null, because tests compare whole documents and check for
    // the key's absence.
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
    // Only the folder is made at construction. The file waits for a first change, so starting once
    // leaves no file behind.
    UserPresetStore store(path(), writer);
    EXPECT_TRUE(QDir(QFileInfo(path()).absolutePath()).exists());
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_EQ(store.defaultExportType(), ExportType::master);
    EXPECT_EQ(store.defaultPresetId(), std::nullopt);
    EXPECT_FALSE(written());
}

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
    // The first three types cannot stand as a default. The fourth has a good type but an id that
    // "master" must not carry, so only the id goes. The next two name a preset that does not
    // exist. The last two are valid and must leave the file alone; the built-in one loads with an
    // empty preset list, as its id is not looked up among the user's presets.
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
        // The correction happens during construction: no call follows that could trigger the
        // rewrite expected below.
        UserPresetStore store(path(), writer);
        EXPECT_EQ(store.defaultExportType(), row.type) << row.label;
        EXPECT_EQ(store.defaultPresetId(), row.id) << row.label;
        const nlohmann::json after = fileJson();
        if (row.rewritten) {
            // The rewrite drops the id key as well as resetting the type, so the next load finds a
            // valid pair and has nothing to correct.
            EXPECT_EQ(after["defaultExportType"], "master") << row.label;
            EXPECT_FALSE(after.contains("defaultPresetId")) << row.label;
        } else {
            // Comparing the whole document also catches a rewrite that would change other keys,
            // such as the presets themselves.
            EXPECT_EQ(after, row.json) << row.label;
        }
    }
}

TEST_F(UserPresetStoreTest, UnreadablePresetKeepsNothingAndTheFileIsKeptAsideBeforeTheNextWrite)
{
    nlohmann::json json = file("user-preset", "kadrel.user.A", {preset(QStringLiteral("kadrel.user.A"), QStringLiteral("A"))});
    // One value the store cannot read is enough to make the whole file count as unreadable. The
    // default falls back to master too, since the preset it names is no longer loaded.
    json["presets"][0]["codec"] = "vp9";
    writeFile(json);
    {
        UserPresetStore store(path(), writer);
        EXPECT_TRUE(store.presets().isEmpty());
        EXPECT_EQ(store.defaultExportType(), ExportType::master);
        EXPECT_EQ(fileJson(), json) << "not touched at load";
        // This is the first change after the failed load, and so the first write. The unreadable
        // file is moved aside under a new name before the fresh one takes its place, which keeps
        // the user's old presets recoverable.
        ASSERT_TRUE(AsyncTest::run(store.add(QStringLiteral("New"), SegmentExportSettings())));
    }
    const QStringList kept = QDir(QFileInfo(path()).absolutePath())
                                 .entryList({QStringLiteral("presets.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // The new file holds just the added preset; nothing from the unreadable one is merged in.
    EXPECT_EQ(fileJson()["presets"].size(), 1u);

    // Optional keys may be missing; folder names are cleaned in memory only.
    nlohmann::json lenient = file("master", std::nullopt, {preset(QStringLiteral("a"), QStringLiteral("A")),
                                                           preset(QStringLiteral("b"), QStringLiteral("B"))});
    // Surrounding spaces are trimmed to "Web", while the name below, made of spaces only, becomes
    // no folder name at all.
    lenient["presets"][0]["exportFolderName"] = "  Web  ";
    lenient["presets"][1]["exportFolderName"] = "   ";
    writeFile(lenient);
    UserPresetStore store(path(), writer);
    ASSERT_EQ(store.presets().size(), 2);
    EXPECT_EQ(store.presets().at(0).exportFolderName, QStringLiteral("Web"));
    EXPECT_EQ(store.presets().at(1).exportFolderName, std::nullopt);
    EXPECT_EQ(store.presets().at(0).size, std::nullopt);
    // Cleaning a name is not a correction worth a write, unlike an invalid default, so the file
    // still has its spaces after loading.
    EXPECT_EQ(fileJson(), lenient);
}

TEST_F(UserPresetStoreTest, AddUpdateAndMakePreset)
{
    UserPresetStore store(path(), writer);
    // Created before the first change, so the counts below cover every change this test makes.
    QSignalSpy presetsSpy(&store, &UserPresetStore::presetsChanged);
    SegmentExportSettings settings;
    settings.codec = ExportCodec::hevc;
    settings.size = 720;
    const std::optional<UserExportPreset> stored = AsyncTest::run(store.add(QStringLiteral("Web"), settings));
    ASSERT_TRUE(stored);
    const UserExportPreset added = *stored;
    // The prefix is 12 characters long, so a length of 48 leaves 36 for the unique part, and
    // mid(12) checks that this part is upper case.
    EXPECT_TRUE(added.id.startsWith(QStringLiteral("kadrel.user.")));
    EXPECT_EQ(added.id.size(), 48);
    EXPECT_EQ(added.id.mid(12), added.id.mid(12).toUpper());
    // Settings the caller left unset end up as concrete values in the stored preset: CRF 23, 8.0
    // for the bit rate, medium, CRF mode and mp4. Only the codec and the size were given.
    EXPECT_EQ(added.crf, 23);
    EXPECT_EQ(added.bitrate, 8.0);
    EXPECT_EQ(added.preset, EncoderPreset::medium);
    EXPECT_EQ(added.rateControlMode, RateControlMode::crf);
    EXPECT_EQ(added.format, ExportFormat::mp4);
    EXPECT_EQ(added.size, 720);
    EXPECT_EQ(store.get(added.id), added);
    EXPECT_EQ(presetsSpy.count(), 1);
    EXPECT_EQ(fileJson()["presets"][0]["id"], added.id.toStdString());

    EXPECT_TRUE(AsyncTest::run(store.setExportFolderName(added.id, QStringLiteral("  Web out "))));
    EXPECT_EQ(store.get(added.id)->exportFolderName, QStringLiteral("Web out"));
    // With the file gone, its existence after the next update can only come from that update.
    forgetFile();
    // A blank name keeps the current one and a nullopt leaves the encoding settings as they are,
    // so this update changes nothing. It still writes, but presetsChanged stays at two: one from
    // add and one from the folder name.
    EXPECT_TRUE(AsyncTest::run(store.update(added.id, QStringLiteral("   "), std::nullopt)));
    EXPECT_EQ(store.get(added.id)->name, QStringLiteral("Web"));
    EXPECT_TRUE(written()) << "always writes";
    EXPECT_EQ(presetsSpy.count(), 2) << "the unchanged update signals nothing";

    SegmentExportSettings newer;
    newer.codec = ExportCodec::av1;
    // New settings replace the encoding part of the preset, while the folder name, which is not
    // part of those settings, survives.
    EXPECT_TRUE(AsyncTest::run(store.update(added.id, QStringLiteral(" Web 2 "), newer)));
    const auto updated = *store.get(added.id);
    EXPECT_EQ(updated.name, QStringLiteral("Web 2"));
    EXPECT_EQ(updated.codec, ExportCodec::av1);
    EXPECT_EQ(updated.exportFolderName, QStringLiteral("Web out"));
    EXPECT_FALSE(AsyncTest::run(store.update(QStringLiteral("nope"), QStringLiteral("x"), std::nullopt)));

    // Setting the folder name it already has succeeds without writing, whereas the unchanged
    // update above does write.
    forgetFile();
    EXPECT_TRUE(AsyncTest::run(store.setExportFolderName(added.id, QStringLiteral("Web out"))));
    EXPECT_FALSE(written());
    // No value, a null string and only spaces all mean "no folder name". Each round sets "X" first
    // so that there is something to clear.
    for (const std::optional<QString> &clear : {std::optional<QString>(), std::optional<QString>(QString()),
                                                std::optional<QString>(QStringLiteral("   "))}) {
        EXPECT_TRUE(AsyncTest::run(store.setExportFolderName(added.id, QStringLiteral("X"))));
        EXPECT_TRUE(AsyncTest::run(store.setExportFolderName(added.id, clear)));
        EXPECT_EQ(store.get(added.id)->exportFolderName, std::nullopt);
    }
    EXPECT_FALSE(AsyncTest::run(store.setExportFolderName(QStringLiteral("nope"), QStringLiteral("X"))));
}

TEST_F(UserPresetStoreTest, DefaultsAndDeletion)
{
    UserPresetStore store(path(), writer);
    const auto a = *AsyncTest::run(store.add(QStringLiteral("A"), SegmentExportSettings()));
    // The spies start after the add, so they count only changes of the default.
    QSignalSpy typeSpy(&store, &UserPresetStore::defaultExportTypeChanged);
    QSignalSpy idSpy(&store, &UserPresetStore::defaultPresetIdChanged);

    forgetFile();
    // A user preset default needs an id, so asking for the type alone is refused. The id and the
    // type are set together through setDefaultPreset.
    EXPECT_FALSE(AsyncTest::run(store.setDefaultExportType(ExportType::userPreset)));
    EXPECT_TRUE(AsyncTest::run(store.setDefaultExportType(ExportType::master))) << "already master";
    EXPECT_FALSE(AsyncTest::run(store.setDefaultPreset(QStringLiteral("kadrel.user.missing"))));
    EXPECT_FALSE(AsyncTest::run(store.setDefaultBuiltInPreset(QStringLiteral("kadrel.builtin.p99"))));
    // Neither the three refusals nor the request for the type already in force reached the file.
    EXPECT_FALSE(written());
    EXPECT_EQ(typeSpy.count(), 0);

    EXPECT_TRUE(AsyncTest::run(store.setDefaultBuiltInPreset(QStringLiteral("kadrel.builtin.p03"))));
    EXPECT_EQ(store.defaultBuiltInPreset()->presetID, QStringLiteral("kadrel.builtin.p03"));
    // Type and id are one choice: each getter answers only for its own type, so setting a built-in
    // default leaves no user preset default, and the other way round below.
    EXPECT_EQ(store.defaultPreset(), std::nullopt);
    EXPECT_TRUE(AsyncTest::run(store.setDefaultPreset(a.id)));
    EXPECT_EQ(store.defaultPreset(), a);
    EXPECT_EQ(store.defaultBuiltInPreset(), std::nullopt);
    EXPECT_EQ(fileJson()["defaultExportType"], "user-preset");
    // The type went from master to built-in to user preset and the id from none to p03 to that of
    // A, which makes two changes each.
    EXPECT_EQ(typeSpy.count(), 2);
    EXPECT_EQ(idSpy.count(), 2);

    // Removing the preset that is the default also resets the default to master and drops the id
    // from the file, so no default is left pointing at a missing preset. A second removal finds
    // nothing and returns false.
    EXPECT_TRUE(AsyncTest::run(store.remove(a.id)));
    EXPECT_EQ(store.defaultExportType(), ExportType::master);
    EXPECT_EQ(store.defaultPresetId(), std::nullopt);
    EXPECT_FALSE(fileJson().contains("defaultPresetId"));
    EXPECT_FALSE(AsyncTest::run(store.remove(a.id)));
}

TEST_F(UserPresetStoreTest, ImportKeepBothAndOverwrite)
{
    // "Fast" and "Fast (2)" are both taken, so an imported copy of "Fast" has to count on to "Fast
    // (3)".
    writeFile(file("master", std::nullopt,
                   {preset(QStringLiteral("id-fast"), QStringLiteral("Fast")),
                    preset(QStringLiteral("id-fast2"), QStringLiteral("Fast (2)"))}));
    {
        UserPresetStore store(path(), writer);
        const auto incoming = preset(QStringLiteral("id-fast"), QStringLiteral("Fast"));
        // Only the incoming preset whose id is already stored is a conflict; the one with an empty
        // id is not.
        EXPECT_EQ(store.conflictingPresets({incoming, preset(QString(), QStringLiteral("x"))}).size(), 1);
        // Keeping both leaves the stored preset alone and appends the incoming one under a fresh
        // id and a free name.
        const auto summary = *AsyncTest::run(store.importPresets({incoming}, UserPresetStore::ImportMode::keepBoth));
        EXPECT_EQ(summary.added, 1);
        EXPECT_EQ(summary.updated, 0);
        ASSERT_EQ(store.presets().size(), 3);
        EXPECT_EQ(store.presets().at(2).name, QStringLiteral("Fast (3)"));
        EXPECT_TRUE(store.presets().at(2).id.startsWith(QStringLiteral("kadrel.user.")));
    }
    // Overwriting matches by id, not by name. For id-fast the name "Fast" is its own and stays.
    // For id-fast2 the incoming "Fast" belongs to the other preset, so the name counts up to "Fast
    // (2)", which is free because the preset being replaced does not count against itself.
    for (const auto &[storedId, expectedName] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("id-fast"), QStringLiteral("Fast")},
                                                  {QStringLiteral("id-fast2"), QStringLiteral("Fast (2)")}}) {
        auto stored = preset(QStringLiteral("id-fast2"), QStringLiteral("Fast (2)"));
        // The incoming preset has no folder name, so this one must outlive the overwrite.
        stored.exportFolderName = QStringLiteral("Kept");
        writeFile(file("master", std::nullopt, {preset(QStringLiteral("id-fast"), QStringLiteral("Fast")), stored}));
        UserPresetStore store(path(), writer);
        auto incoming = preset(storedId, QStringLiteral("Fast"));
        // Differs from the stored value, which proves that the contents were replaced and not just
        // counted as updated.
        incoming.crf = 30;
        const auto summary = *AsyncTest::run(store.importPresets({incoming}, UserPresetStore::ImportMode::overwrite));
        EXPECT_EQ(summary.updated, 1);
        EXPECT_EQ(summary.total(), 1);
        ASSERT_EQ(store.presets().size(), 2);
        const auto replaced = *store.get(storedId);
        EXPECT_EQ(replaced.name, expectedName);
        EXPECT_EQ(replaced.crf, 30);
        if (storedId == QStringLiteral("id-fast2")) {
            EXPECT_EQ(replaced.exportFolderName, QStringLiteral("Kept")) << "the stored folder name stays";
        }
    }
}

TEST_F(UserPresetStoreTest, ImportIdsAndEmptyInput)
{
    UserPresetStore store(path(), writer);
    // An empty import still returns a summary, with a total of 0, so callers can tell it from a
    // failed write, which gives no value.
    EXPECT_EQ(AsyncTest::run(store.importPresets({}, UserPresetStore::ImportMode::keepBoth))->total(), 0);
    EXPECT_FALSE(written());

    auto withFolder = preset(QStringLiteral("same"), QStringLiteral("One"));
    // The store is empty, so nothing can be overwritten. The first "same" keeps its id; the
    // second, from the same import, gets a new id instead of replacing the first; the blank id
    // counts as none and gets a generated one. All three are therefore added.
    const auto summary = *AsyncTest::run(store.importPresets(
        {withFolder, preset(QStringLiteral("same"), QStringLiteral("Two")), preset(QStringLiteral("   "), QStringLiteral("Blank"))},
        UserPresetStore::ImportMode::overwrite));
    EXPECT_EQ(summary.added, 3);
    ASSERT_EQ(store.presets().size(), 3);
    EXPECT_EQ(store.presets().at(0).id, QStringLiteral("same"));
    EXPECT_NE(store.presets().at(1).id, QStringLiteral("same"));
    EXPECT_TRUE(store.presets().at(2).id.startsWith(QStringLiteral("kadrel.user.")));
    EXPECT_EQ(fileJson()["presets"].size(), 3u);

    auto replacement = preset(QStringLiteral("same"), QStringLiteral("One"));
    // An incoming folder name does take effect on overwrite; the stored one stays only when the
    // incoming preset brings none.
    replacement.exportFolderName = QStringLiteral("New folder");
    ASSERT_TRUE(AsyncTest::run(store.importPresets({replacement}, UserPresetStore::ImportMode::overwrite)));
    EXPECT_EQ(store.get(QStringLiteral("same"))->exportFolderName, QStringLiteral("New folder"));
}

TEST_F(UserPresetStoreTest, ExportThenImportRoundTrip)
{
    UserPresetStore source(path(), writer);
    SegmentExportSettings settings;
    settings.rateControlMode = RateControlMode::cbr;
    settings.bitrate = 12;
    // Set away from 23 on purpose: in CBR mode this value has no effect and is not carried, so the
    // import must come back with 23.
    settings.crf = 30;
    settings.hardwareEngines = {{HardwareEngine::videotoolbox, HardwareControlMode::quality, 70, std::nullopt}};
    settings.useHardwareEncoder = true;
    const auto made = *AsyncTest::run(source.add(QStringLiteral("Share"), settings));
    ASSERT_TRUE(AsyncTest::run(source.setExportFolderName(made.id, QStringLiteral("Shared"))));

    QTemporaryDir other;
    const QString exchange = other.filePath(QStringLiteral("exchange.json"));
    UserPresetTransfer::write(source.presets(), exchange);
    QFile file(exchange);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = UserPresetTransfer::decode(file.readAll());

    // A separate file in another folder plays the part of another user's store. Both stores can
    // share the writer.
    UserPresetStore target(other.filePath(QStringLiteral("presets.json")), writer);
    EXPECT_TRUE(target.conflictingPresets(decoded).isEmpty());
    ASSERT_TRUE(AsyncTest::run(target.importPresets(decoded, UserPresetStore::ImportMode::keepBoth)));
    ASSERT_EQ(target.presets().size(), 1);
    UserExportPreset expected = *source.get(made.id);
    expected.crf = 23; // not written in bit-rate mode
    EXPECT_EQ(target.presets().constFirst(), expected);
}

TEST_F(UserPresetStoreTest, EveryPresetKindComesBackFromItsExchangeFileAsItWas)
{
    // Each kind starts from what the parameter editor starts from, which
    // always holds an entry for the local hardware engine, whether or not the
    // preset encodes with it.
    VideoInfo source;
    source.codecName = QStringLiteral("h264");
    source.width = 1920;
    source.height = 1080;
    source.frameRate = 25;
    source.pixFmt = QStringLiteral("yuv420p");
    source.format = QStringLiteral("mp4");
    source.duration = 10;
    // Builds the single hardware entry for this machine's engine, so that a kind differs only in
    // its control mode and its two values.
    const auto local = [](HardwareControlMode mode, std::optional<qint64> quality, std::optional<double> mbps) {
        return QList<HardwareEngineSetting>{{HardwareEngines::local, mode, quality, mbps}};
    };
    // The edit is applied on top of the editor's initial settings, so a kind names only what it
    // changes.
    struct Kind {
        const char *label;
        std::function<void(SegmentExportSettings &)> edit;
    };
    const std::vector<Kind> kinds{
        {"software CRF", [](auto &s) { s.codec = ExportCodec::h264; s.crf = 19; s.preset = EncoderPreset::slow; }},
        {"software CBR HEVC", [](auto &s) {
             s.codec = ExportCodec::hevc;
             s.rateControlMode = RateControlMode::cbr;
             s.bitrate = 2;
         }},
        {"software AV1", [](auto &s) { s.codec = ExportCodec::av1; s.crf = 40; s.av1Speed = 5; }},
        {"software, editor's entry changed but unused", [&](auto &s) {
             // The hardware encoder stays off, so this entry has no effect on the export and is
             // expected to be missing after the import.
             s.codec = ExportCodec::hevc;
             s.hardwareEngines = local(HardwareControlMode::bitrate, 50, 30);
         }},
        {"hardware quality", [&](auto &s) {
             s.codec = ExportCodec::hevc;
             s.useHardwareEncoder = true;
             s.hardwareEngines = local(HardwareControlMode::quality, 70, std::nullopt);
         }},
        {"hardware bit rate with software fallback", [&](auto &s) {
             // The software rate of 6 serves the fallback and the hardware entry has its own 12.5.
             // Two different numbers show a mix-up between them.
             s.codec = ExportCodec::h264;
             s.useHardwareEncoder = true;
             s.downgradeEnabled = true;
             s.rateControlMode = RateControlMode::cbr;
             s.bitrate = 6;
             s.hardwareEngines = local(HardwareControlMode::bitrate, std::nullopt, 12.5);
         }},
        {"following the source into mov", [](auto &s) {
             s.codec = ExportCodec::follow;
             s.format = ExportFormat::mov;
             s.proresProfile = ProResProfile::lt;
         }},
        {"resized, AAC, no metadata, extra parameters", [](auto &s) {
             s.codec = ExportCodec::h264;
             s.size = 720;
             s.fps = 29.97;
             s.keyframeSeconds = 2;
             s.profile = ExportProfile::high;
             s.audioMode = ExportAudioMode::aac128;
             s.preserveMetadata = false;
             s.faststart = false;
             s.extraParams = {QStringLiteral("-tune"), QStringLiteral("film")};
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.label);
        QTemporaryDir here;
        UserPresetStore mine(here.filePath(QStringLiteral("presets.json")), writer);
        SegmentExportSettings settings = ExportParamsDraft::makeInitialSettings(&source, std::nullopt);
        kind.edit(settings);
        const auto made = AsyncTest::run(mine.add(QString::fromLatin1(kind.label), settings));
        ASSERT_TRUE(made);
        ASSERT_TRUE(AsyncTest::run(mine.setExportFolderName(made->id, QStringLiteral("Shared"))));
        // Read back from the store because `made` was returned before the folder name was set.
        const UserExportPreset original = *mine.get(made->id);

        const QString exchange = here.filePath(QStringLiteral("exchange.json"));
        // Writes directly and not through the background writer, so the exchange file can be
        // opened on the next line without a flush.
        UserPresetTransfer::write(mine.presets(), exchange);
        QFile file(exchange);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QTemporaryDir there;
        UserPresetStore theirs(there.filePath(QStringLiteral("presets.json")), writer);
        ASSERT_TRUE(AsyncTest::run(theirs.importPresets(UserPresetTransfer::decode(bytes),
                                                        UserPresetStore::ImportMode::keepBoth)));
        ASSERT_EQ(theirs.presets().size(), 1);
        const UserExportPreset back = theirs.presets().constFirst();

        // What the preset does: its line in the list and the ffmpeg arguments
        // a segment using it is exported with.
        EXPECT_EQ(UserPresetSummary::text(back), UserPresetSummary::text(original));
        // Compares the final ffmpeg arguments, so a field lost on the way shows here if it would
        // change the export.
        const auto plan = [&](const UserExportPreset &p) {
            return ExportParamsBuilder::makeStructuredPlan(
                       ExportParamsBuilder::userPresetToSegmentExportSettings(p, &source, false), &source,
                       QStringLiteral("aac"), false)
                .effectiveArgs();
        };
        EXPECT_EQ(plan(back), plan(original));

        // And every field the file carries. It carries the one rate value the
        // software mode uses, and hardware entries only for a preset that
        // encodes with them.
        UserExportPreset expected = original;
        // Only the rate value in use travels; the other returns to its default. "software CBR
        // HEVC" keeps its bit rate of 2 and gets CRF 23, while "software CRF" keeps 19 and gets a
        // bit rate of 8.0.
        if (original.rateControlMode == RateControlMode::cbr)
            expected.crf = 23;
        else
            expected.bitrate = 8.0;
        if (!original.useHardwareEncoder)
            expected.hardwareEngines.clear();
        EXPECT_EQ(back, expected);
        const nlohmann::json written = nlohmann::json::parse(bytes.toStdString());
        // Looks at the exchange file itself: the "hardware" key must be absent for a software
        // preset, not present and empty.
        EXPECT_EQ(written["presets"][0]["quality"].contains("hardware"), original.useHardwareEncoder);
    }
}

// A preset whose write fails is never lost by it: the change stays in the
// store, pending, listed among the edits not on disk (the save banner retries
// them, a quit asks), until a retry, a later change or a quit writes it; only
// giving it up goes back to what the file holds.
TEST_F(UserPresetStoreTest, AFailedWriteIsReportedAndTheChangeStaysPendingUntilWritten)
{
    UserPresetStore store(path(), writer);
    // Stored while writing still works, so there is a saved state before the first failure.
    const UserExportPreset kept = *AsyncTest::run(store.add(QStringLiteral("Kept"), SegmentExportSettings()));

    // A folder in place of the file makes every write fail, whoever runs the
    // tests (permissions do not hold for root).
    const auto blockWrites = [&] {
        ASSERT_TRUE(!QFileInfo(path()).isFile() || QFile::remove(path()));
        ASSERT_TRUE(QDir().mkpath(path()));
    };
    const auto clearTheWay = [&] { ASSERT_TRUE(QDir(path()).removeRecursively()); };
    blockWrites();
    QSignalSpy failed(&store, &UserPresetStore::saveFailed);
    QSignalSpy errorChanged(&store, &UserPresetStore::saveErrorChanged);
    int unsavedChanges = 0;
    store.observeUnsaved(&store, [&] { ++unsavedChanges; });

    // Not awaited yet, so the next line sees the store before the write's outcome is known: memory
    // changes at once and the result follows.
    auto adding = store.add(QStringLiteral("Pending"), SegmentExportSettings());
    EXPECT_EQ(store.presets().size(), 2) << "the change shows at once";
    EXPECT_EQ(AsyncTest::run(std::move(adding)), std::nullopt) << "the caller learns it was not stored";
    ASSERT_EQ(store.presets().size(), 2) << "and it is not lost";
    EXPECT_EQ(store.presets().at(1).name, QStringLiteral("Pending"));
    ASSERT_EQ(failed.count(), 1);
    // The signal's first argument is the message, which has to name the file concerned.
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(path())) << failed.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(store.saveError());
    EXPECT_EQ(errorChanged.count(), 1);
    EXPECT_EQ(unsavedChanges, 1);
    const QList<UnsavedEdits::Item> unsaved = store.unsavedEdits();
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].kind, UnsavedEdits::Kind::presets);
    EXPECT_EQ(unsaved[0].path, path());
    // saveAllNow tries on the spot and returns the outcome. Its failure leaves the pending preset
    // in place, as the next check shows.
    EXPECT_FALSE(store.saveAllNow()) << "a quit cannot write it either";
    EXPECT_EQ(store.presets().size(), 2);

    // Once the way is clear, a retry writes it.
    clearTheWay();
    // Returns no result to await, so the test polls until the error clears, for 10 seconds at
    // most.
    store.retryUnsaved();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store.saveError(); }, 10000));
    EXPECT_TRUE(store.unsavedEdits().isEmpty());
    // The whole list is written, not just the pending preset: "Kept" had gone with the deleted
    // file and is back as well.
    ASSERT_EQ(fileJson()["presets"].size(), 2u);
    EXPECT_EQ(fileJson()["presets"][1]["name"], "Pending");

    // Every kind of change stays alike, and a quit writes it once it can.
    struct Change {
        const char *label;
        std::function<bool()> run;
        std::function<bool()> kept; // the store and the file show the change
    };
    // Taken before the loop, since the position in the list is no longer reliable once presets are
    // removed and imported.
    const QString pending = store.presets().at(1).id;
    const auto file = [&] { return fileJson(); };
    // The order matters, as all of them act on one store. The removal takes "Pending" and leaves
    // one preset, and the import that follows brings the count back to two.
    const std::vector<Change> changes{
        {"default user preset", [&] { return AsyncTest::run(store.setDefaultPreset(kept.id)); },
         [&] { return store.defaultPresetId() == kept.id && file()["defaultPresetId"] == kept.id.toStdString(); }},
        {"default built-in preset",
         [&] { return AsyncTest::run(store.setDefaultBuiltInPreset(QStringLiteral("kadrel.builtin.p03"))); },
         [&] {
             return store.defaultExportType() == ExportType::builtinPreset
                    && file()["defaultPresetId"] == "kadrel.builtin.p03";
         }},
        {"rename", [&] { return AsyncTest::run(store.update(kept.id, QStringLiteral("Renamed"), std::nullopt)); },
         [&] { return store.presets().at(0).name == QStringLiteral("Renamed") && file()["presets"][0]["name"] == "Renamed"; }},
        {"folder name", [&] { return AsyncTest::run(store.setExportFolderName(kept.id, QStringLiteral("Out"))); },
         [&] { return store.presets().at(0).exportFolderName == QStringLiteral("Out") && file().dump().find("\"Out\"") != std::string::npos; }},
        {"remove", [&] { return AsyncTest::run(store.remove(pending)); },
         [&] { return store.presets().size() == 1 && file()["presets"].size() == 1u; }},
        {"import",
         [&] {
             return AsyncTest::run(store.importPresets({preset(QStringLiteral("x"), QStringLiteral("X"))},
                                                       UserPresetStore::ImportMode::keepBoth))
                 .has_value();
         },
         [&] { return store.presets().size() == 2 && file()["presets"].size() == 2u; }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.label);
        blockWrites();
        // The change reports failure but still applies in memory, and the store lists one unsaved
        // item for its whole file, whatever was changed.
        EXPECT_FALSE(change.run());
        EXPECT_EQ(store.unsavedEdits().size(), 1);
        clearTheWay();
        EXPECT_TRUE(store.saveAllNow());
        EXPECT_TRUE(store.unsavedEdits().isEmpty());
        EXPECT_TRUE(change.kept());
    }
    // One failure from the first add and one for each of the six changes make seven. The failed
    // saveAllNow above reported through its return value and added no signal.
    EXPECT_EQ(failed.count(), 1 + int(changes.size()));

    // Given up, the store goes back to what the file holds.
    const QList<UserExportPreset> written = store.presets();
    blockWrites();
    auto lost = store.add(QStringLiteral("Given up"), SegmentExportSettings());
    EXPECT_EQ(AsyncTest::run(std::move(lost)), std::nullopt);
    EXPECT_EQ(store.presets().size(), written.size() + 1);
    // The file is gone and a folder stands in its place, so the store must return to the saved
    // state from what it remembers, not by reading the path again.
    store.discardUnsaved();
    EXPECT_EQ(store.presets(), written);
    EXPECT_TRUE(store.unsavedEdits().isEmpty());
    EXPECT_FALSE(store.saveError());
    EXPECT_TRUE(QFileInfo(path()).isDir()) << "nothing was written over what stands there";
    clearTheWay();
}

TEST_F(UserPresetStoreTest, QueuedWritesReachTheFileWhenTheStoreGoesAndTheLatestStateWins)
{
    {
        UserPresetStore store(path(), writer);
        // Callers that do not wait: the changes and their writes go on.
        for (int i = 0; i < 20; ++i)
            store.add(QStringLiteral("P%1").arg(i), SegmentExportSettings());
        // Works without waiting for the adds, because each one shows in presets() immediately; the
        // last is P19.
        store.setDefaultPreset(store.presets().constLast().id);
        store.setExportFolderName(store.presets().constFirst().id, QStringLiteral("First"));
    }
    // No flush comes between the two stores, so the new one finding the final state shows that the
    // old one's queued writes were not dropped with it.
    UserPresetStore again(path(), writer);
    ASSERT_EQ(again.presets().size(), 20);
    EXPECT_EQ(again.defaultPreset()->name, QStringLiteral("P19"));
    EXPECT_EQ(again.presets().constFirst().exportFolderName, QStringLiteral("First"));
}

TEST_F(UserPresetStoreTest, AFifoOrDeepNestingInPlaceOfTheFileNeitherBlocksNorIsLost)
{
    // No store has run yet to create the folder, and mkfifo does not create parent folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    {
        UserPresetStore store(path(), writer); // would block on a plain read
        EXPECT_TRUE(store.presets().isEmpty());
        ASSERT_TRUE(AsyncTest::run(store.add(QStringLiteral("New"), SegmentExportSettings())));
    }
    QDir folder(QFileInfo(path()).absolutePath());
    // QDir::System is needed because Qt leaves FIFOs out of a listing of plain files and folders.
    QStringList kept = folder.entryList({QStringLiteral("presets.json.unreadable-*")}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    struct stat info {};
    // Checks the type of the set-aside entry: it has to be the renamed FIFO, not a regular file
    // made from its contents.
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(kept.first())).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO itself was set aside";
    EXPECT_EQ(fileJson()["presets"].size(), 1u);

    // A file nested far past any real one reads as unreadable and is kept whole.
    ASSERT_TRUE(folder.remove(kept.first()));
    // 30000 opening brackets are matched by 30000 closing ones, so the text is well-formed JSON
    // and only its depth makes it unreadable to the store.
    const QByteArray deep = R"({"defaultExportType":"master","presets":[{"x":)" + QByteArray(30000, '[')
                            + QByteArray(30000, ']') + "}]}";
    {
        // The scope closes the file and so flushes it, before the store below opens the same path.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(deep);
    }
    {
        UserPresetStore store(path(), writer);
        EXPECT_TRUE(store.presets().isEmpty());
        ASSERT_TRUE(AsyncTest::run(store.add(QStringLiteral("New"), SegmentExportSettings())));
    }
    kept = folder.entryList({QStringLiteral("presets.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(folder.filePath(kept.first()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the file was set aside as it stood and not parsed and written out
    // again.
    EXPECT_EQ(keptFile.readAll(), deep);
}
