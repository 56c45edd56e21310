/*
 * Checks how the application's settings are loaded, repaired, changed and written as one JSON
 * file, with the secrets kept apart in a credential store. A fixture gives each store a temporary
 * folder, an in-memory credential store, a hand-moved clock for the delayed saves and a shared
 * background writer. Changes take one of two paths: some reach the writer at once, others wait for
 * a delay that each further change restarts, and a value equal to the current one does neither.
 * Tests therefore flush the writer before looking at the file, and move the clock or flush the
 * pending save for delayed changes. The last part covers damaged files, odd file types and a full
 * disk.
 */
#include "Stores/Config/ConfigStore.h"

#include "Foundation/SerialFileWriter.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Stores/QtSaveDelayTimer.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

// Stores made by one test share the folder, credential store, clock and writer, so a second store
// acts as the next start of the application. The folder is declared first and is thus destroyed
// last, after the writer that may still use it.
class ConfigStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::shared_ptr<InMemoryCredentialStore> keyring = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<ConfigTestClock> clock = std::make_shared<ConfigTestClock>();
    QList<AppearanceMode> applied;
    QDateTime now = QDateTime(QDate(2026, 1, 31), QTime(12, 0, 0), Qt::UTC);
    // The store writes in the background; looking at the file waits for it first.
    std::shared_ptr<SerialFileWriter> writer = std::make_shared<SerialFileWriter>();

    QString path() const { return dir.filePath(QStringLiteral("config.json")); }

    // Each store gets its own save timer on the shared clock, so advancing the clock drives the
    // delayed saves of whichever store is alive. The callbacks capture the fixture, which must
    // outlive the store; applied collects each mode the store asks to show, the one at start
    // included.
    std::unique_ptr<ConfigStore> makeStore()
    {
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = keyring;
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(clock);
        options.applyAppearance = [this](AppearanceMode mode) { applied << mode; };
        options.now = [this] { return now; };
        options.writer = writer;
        return std::make_unique<ConfigStore>(std::move(options));
    }

    // The ASSERT leaves only this helper when the file can't be opened, not the test that called
    // it. The file is closed, and its bytes are on disk, when the function returns.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeFile(const nlohmann::json &json) { writeFile(QByteArray::fromStdString(json.dump())); }

    // A missing file reads as no bytes. fileJson then throws from the parser, so a test that
    // expects no file has to use written() instead.
    QByteArray fileBytes() const
    {
        writer->flush();
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    nlohmann::json fileJson() const { return nlohmann::json::parse(fileBytes().toStdString()); }

    // Forgets the file so the next write can be seen.
    void forgetFile()
    {
        // Without the flush a write still in the queue could bring the file back after its
        // removal, and written() would blame the next change for it.
        writer->flush();
        QFile::remove(path());
    }
    bool written() const
    {
        writer->flush();
        return QFile::exists(path());
    }

    // Starts from the fresh configuration, so every field is present and a test has to change just
    // the ones it is about. The version is replaced in the JSON alone; the other fields keep
    // today's layout.
    static nlohmann::json fullConfig(qint64 version)
    {
        nlohmann::json json = AppConfiguration::fresh();
        json["version"] = version;
        return json;
    }
};

} // namespace

TEST_F(ConfigStoreTest, FreshStartWritesNothingAndFirstChangeWritesAPrivateSortedFile)
{
    auto store = makeStore();
    EXPECT_EQ(store->appearance(), AppearanceMode::dark);
    EXPECT_EQ(store->recognition().backend, RecognitionBackend::cloud);
    EXPECT_EQ(store->speedPresets(), SpeedPreset::defaultPresets());
    EXPECT_EQ(store->segmentGroups(), SegmentGroupSetting::defaults());
    EXPECT_EQ(applied, QList<AppearanceMode>{AppearanceMode::dark});
    EXPECT_FALSE(written());
    EXPECT_EQ(keyring->operations.size(), 4); // each secret looked up once

    // These three setters take the delayed path. The clock is not moved, so their changes stay in
    // memory until updateShortcuts, which writes at once, takes the whole configuration to disk
    // with them.
    store->setCloud({QStringLiteral("cloud-key"), true});
    store->setAPIConfig({QStringLiteral("doubao-key"), false});
    StorageSettings storage;
    storage.tos = {QStringLiteral("id"), QStringLiteral("tos-key"), QStringLiteral("cn"), QStringLiteral("b"), {}};
    storage.oss.accessKeySecret = QStringLiteral("oss-key");
    store->setStorage(storage);
    EXPECT_FALSE(written()) << "delayed changes wait";
    Shortcuts shortcuts;
    shortcuts.customFunction = QStringLiteral("g");
    store->updateShortcuts(shortcuts);
    ASSERT_TRUE(written());

    // The mask keeps the permission bits and drops the file type. 0600 means that the owner alone
    // can read and write the settings.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray bytes = fileBytes();
    const nlohmann::json json = fileJson();
    EXPECT_EQ(json["version"], 5);
    EXPECT_EQ(json.size(), 16u);
    EXPECT_EQ(json["cloud"]["apiKey"], "");
    EXPECT_EQ(json["apiConfig"]["apiKey"], "");
    EXPECT_EQ(json["storage"]["tos"]["secretAccessKey"], "");
    EXPECT_EQ(json["storage"]["oss"]["accessKeySecret"], "");
    // Each of the four secrets ends in "-key", so this one search over the raw bytes would find
    // any of them under whatever field it was written.
    EXPECT_FALSE(bytes.contains("-key\""));
    QStringList topKeys;
    // The order has to be read from the raw text, because nlohmann::json sorts the keys of an
    // object itself when it parses. Nested keys are indented further than two spaces, so the
    // pattern matches the top level alone.
    const QRegularExpression topKey(QStringLiteral("^  \"(\\w+)\":"), QRegularExpression::MultilineOption);
    for (auto it = topKey.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        topKeys << it.next().captured(1);
    QStringList sorted = topKeys;
    sorted.sort();
    EXPECT_EQ(topKeys.size(), 16);
    EXPECT_EQ(topKeys, sorted);

    EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey)),
              QStringLiteral("cloud-key"));
    EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::doubaoAPIKey)),
              QStringLiteral("doubao-key"));
    EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::tosSecretAccessKey)),
              QStringLiteral("tos-key"));
    EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::ossAccessKeySecret)),
              QStringLiteral("oss-key"));

    // The next start takes the secrets from the credential store.
    store.reset();
    auto again = makeStore();
    EXPECT_EQ(again->cloud().apiKey, QStringLiteral("cloud-key"));
    EXPECT_EQ(again->storage().tos.secretAccessKey, QStringLiteral("tos-key"));
    EXPECT_TRUE(again->isStorageConfigured());

    // Clearing a secret removes its item.
    again->setCloud({QString(), true});
    again->save();
    EXPECT_FALSE(keyring->items.contains(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey)));
}

TEST_F(ConfigStoreTest, VersionThreeFileIsMigratedAndRewrittenAtOnce)
{
    // An empty object has no version number and is treated as an old file: it is rewritten as
    // version 5 without any change being made. It also gets another recognition backend than a
    // fresh start, which has the cloud one.
    writeFile(QByteArray("{}"));
    {
        auto store = makeStore();
        EXPECT_EQ(fileJson()["version"], 5);
        EXPECT_EQ(store->recognition().backend, RecognitionBackend::doubao);
    }

    const QString doubaoItem = ConfigStore::credentialItem(ConfigStore::Secret::doubaoAPIKey);
    const QString ossItem = ConfigStore::credentialItem(ConfigStore::Secret::ossAccessKeySecret);
    const QString cloudItem = ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey);
    // An item left over in the credential store must not stand in for the storage key that the
    // migration drops, so it has to go as well. The cloud key is put there to show that the
    // removal is selective.
    keyring->items.insert(ossItem, QStringLiteral("stale"));
    keyring->items.insert(cloudItem, QStringLiteral("cloud-key"));
    nlohmann::json old = fullConfig(3);
    // The old file is recognised by its missing version, so the 3 passed above does not reach the
    // disk.
    old.erase("version");
    old["apiConfig"] = {{"apiKey", "plain-doubao"}, {"apiKeyValid", true}};
    old["storage"]["kind"] = "aliyun-oss";
    old["storage"]["oss"] = {{"accessKeyId", "id"}, {"accessKeySecret", "plain-oss"}, {"region", "cn"}, {"bucket", "b"}};
    old["shortcuts"]["togglePlay"] = "space";
    old["activeSpeedPresetIndex"] = 3;
    // Braces around a single string make a JSON array with one element, while braces around pairs
    // that start with a string make an object, as in the next line.
    old["hiddenExportPresets"] = {"kadrel.builtin.p02"};
    old["recognition"] = {{"backend", "appleSpeech"}};
    old["fileHistory"] = {{{"filePath", "/v/a.mp4"}, {"fileName", "a.mp4"}, {"timestamp", "2025-03-01T08:15:30Z"}}};
    writeFile(old);

    auto store = makeStore();
    EXPECT_EQ(store->configuration().version, 5);
    // The migration resets the keys, the storage access id, the shortcuts and the active preset.
    // What the user chose otherwise stays: bucket, storage kind, hidden presets, backend and
    // recent files.
    EXPECT_TRUE(store->apiConfig().apiKey.isEmpty());
    EXPECT_FALSE(store->apiConfig().apiKeyValid);
    EXPECT_TRUE(store->storage().oss.accessKeyId.isEmpty());
    EXPECT_TRUE(store->storage().oss.accessKeySecret.isEmpty());
    EXPECT_EQ(store->storage().oss.bucket, QStringLiteral("b"));
    EXPECT_EQ(store->storage().kind, StorageKind::aliyunOSS);
    EXPECT_EQ(store->shortcuts(), Shortcuts());
    EXPECT_EQ(store->activeSpeedPresetIndex(), 0);
    EXPECT_EQ(store->hiddenExportPresets(), QSet<QString>{QStringLiteral("kadrel.builtin.p02")});
    EXPECT_EQ(store->recognition().backend, RecognitionBackend::appleSpeech);
    EXPECT_EQ(store->fileHistory().size(), 1);
    EXPECT_EQ(store->cloud().apiKey, QStringLiteral("cloud-key")); // the cloud key survives

    EXPECT_FALSE(keyring->items.contains(doubaoItem));
    EXPECT_FALSE(keyring->items.contains(ossItem));
    EXPECT_EQ(keyring->items.value(cloudItem), QStringLiteral("cloud-key"));
    // Nothing has been changed through the store, so this content was written by the load itself,
    // and neither plain secret of the old file is left in it.
    const nlohmann::json json = fileJson();
    EXPECT_EQ(json["version"], 5);
    EXPECT_EQ(json["apiConfig"]["apiKey"], "");
    EXPECT_EQ(json["storage"]["oss"]["accessKeySecret"], "");
}

TEST_F(ConfigStoreTest, VersionFourAndSixAreNotRewrittenAtStart)
{
    nlohmann::json four = fullConfig(4);
    // Folder names found in a version 4 file are not taken over, although a version 5 file may
    // contain the same field.
    four["exportSpecFolderNames"] = {{"proxy", "Proxies"}};
    writeFile(four);
    {
        auto store = makeStore();
        EXPECT_EQ(store->configuration().version, 5);
        EXPECT_TRUE(store->exportSpecFolderNames().isEmpty());
        // The configuration in memory already says 5 while the file still says 4. Merely starting
        // the application leaves such a file as it was; the first save brings it up to date.
        EXPECT_EQ(fileJson()["version"], 4);
        store->save();
        EXPECT_EQ(fileJson()["version"], 5);
    }

    // A file from a newer version keeps its number when it is written back, so it is not marked as
    // older than it was. Fields this version doesn't know are lost with that write.
    nlohmann::json six = fullConfig(6);
    six["futureSetting"] = true;
    writeFile(six);
    auto store = makeStore();
    EXPECT_EQ(store->configuration().version, 6);
    store->setAppearance(AppearanceMode::light);
    EXPECT_EQ(fileJson()["version"], 6);
    EXPECT_FALSE(fileJson().contains("futureSetting"));
}

TEST_F(ConfigStoreTest, LoadCleansPresetsIndexHiddenPresetsAndSpecFolders)
{
    nlohmann::json json = fullConfig(5);
    // Five defaults plus the two copies appended below make seven entries, of which the load keeps
    // the first five. The same name is put at positions 1 and 2: at 2 it is the legacy name and is
    // emptied, at 1 it stays.
    auto presets = SpeedPreset::defaultPresets();
    presets[1].name = QStringLiteral("标准"); // a legacy name at another position is the user's own
    presets[2].name = QStringLiteral("标准");
    presets[3].name = QStringLiteral("粗剪");
    presets[3].wheel = Step::seconds(3); // not a default wheel step: kept
    presets << presets.at(0) << presets.at(0);
    json["speedPresets"] = presets;
    // An index out of range goes back to 0 at load. The setter treats the same mistake differently
    // and takes the last preset instead.
    json["activeSpeedPresetIndex"] = 7;
    // Ids of user presets are dropped from the hidden set as well as from the folder names, so
    // just the built-in one remains.
    json["hiddenExportPresets"] = {"kadrel.builtin.p01", "kadrel.user.ABC"};
    // One entry for each rule: blanks around a name are trimmed, a user preset's id is dropped, a
    // name with a slash is refused, a built-in id is accepted, and a name of blanks alone counts
    // as none.
    json["exportSpecFolderNames"] = {{"proxy", "  Proxies  "},
                                     {"kadrel.user.ABC", "Mine"},
                                     {"custom", "a/b"},
                                     {"kadrel.builtin.p03", "Web"},
                                     {"master", "   "}};
    writeFile(json);

    auto store = makeStore();
    ASSERT_EQ(store->speedPresets().size(), 5);
    EXPECT_EQ(store->speedPresets().at(1).name, QStringLiteral("标准"));
    EXPECT_TRUE(store->speedPresets().at(2).name.isEmpty());
    EXPECT_EQ(store->speedPresets().at(3).name, QStringLiteral("粗剪"));
    EXPECT_EQ(store->speedPresetDisplayName(1), QStringLiteral("标准"));
    EXPECT_EQ(store->activeSpeedPresetIndex(), 0);
    EXPECT_EQ(store->hiddenExportPresets(), QSet<QString>{QStringLiteral("kadrel.builtin.p01")});
    const QMap<QString, QString> expectedFolders{{QStringLiteral("proxy"), QStringLiteral("Proxies")},
                                                 {QStringLiteral("kadrel.builtin.p03"), QStringLiteral("Web")}};
    EXPECT_EQ(store->exportSpecFolderNames(), expectedFolders);
    EXPECT_EQ(store->exportSpecFolderName(QStringLiteral("proxy")), QStringLiteral("Proxies"));
    EXPECT_EQ(store->exportSpecFolderName(QStringLiteral("custom")), std::nullopt);

    // Two stored presets are followed by the defaults of positions 2 to 4.
    json["speedPresets"] = {presets.at(0), presets.at(0)};
    const auto two = ConfigStore::normalizedPresets(json["speedPresets"].get<QList<SpeedPreset>>());
    const auto defaults = SpeedPreset::defaultPresets();
    // Missing presets are filled in by position, not by what is absent: two copies of preset 0
    // stay as they are and defaults 2, 3 and 4 follow, so default 1 does not appear.
    EXPECT_EQ(two, (QList<SpeedPreset>{presets.at(0), presets.at(0), defaults.at(2), defaults.at(3), defaults.at(4)}));
}

TEST_F(ConfigStoreTest, SpeedPresetIndexAndHiddenPresetsWriteOnlyOnChange)
{
    auto store = makeStore();
    QSignalSpy indexSpy(store.get(), &ConfigStore::activeSpeedPresetIndexChanged);
    QSignalSpy anySpy(store.get(), &ConfigStore::configurationChanged);

    // There are five presets, so 9 is brought down to 4, the last index. Setting 4 afterwards is
    // then no change and writes nothing.
    store->setActiveSpeedPresetIndex(9);
    EXPECT_EQ(store->activeSpeedPresetIndex(), 4);
    EXPECT_TRUE(written());
    EXPECT_EQ(indexSpy.count(), 1);
    forgetFile();
    store->setActiveSpeedPresetIndex(4);
    EXPECT_FALSE(written());
    // Unlike the setter above, these calls ignore an index outside their list instead of moving it
    // into range: 7 and 5 lie beyond the five presets, and the list of recent files is empty.
    store->switchSpeedPreset(7);
    store->updateSpeedPreset(5, SpeedPreset());
    store->removeFromHistory(0);
    EXPECT_FALSE(written());
    EXPECT_EQ(indexSpy.count(), 1);
    EXPECT_EQ(anySpy.count(), 1);

    store->setExportPresetsHidden({QStringLiteral("kadrel.user.X")});
    EXPECT_FALSE(written()) << "only unknown ids: the empty set, unchanged";
    store->setExportPreset(QStringLiteral("kadrel.builtin.p04"), true);
    EXPECT_TRUE(written());
    EXPECT_EQ(store->hiddenExportPresets(), QSet<QString>{QStringLiteral("kadrel.builtin.p04")});

    forgetFile();
    // Dark is what a fresh start already has. The one entry in applied comes from the store's
    // construction, so an unchanged mode is not applied a second time either.
    store->setAppearance(AppearanceMode::dark);
    EXPECT_FALSE(written());
    EXPECT_EQ(applied.size(), 1);
    store->setAppearance(AppearanceMode::system);
    EXPECT_TRUE(written());
    EXPECT_EQ(applied.constLast(), AppearanceMode::system);

    // An unchanged value writes nothing and signals nothing.
    forgetFile();
    const int before = anySpy.count();
    store->updateShortcuts(store->shortcuts());
    EXPECT_FALSE(written());
    EXPECT_EQ(anySpy.count(), before);
}

TEST_F(ConfigStoreTest, AChangeToTheSameValueWritesAndSignalsNothing)
{
    auto store = makeStore();
    // The list needs an entry so that clearing it at the end is a real change. The file is removed
    // afterwards, and any write from here on makes it appear again.
    store->addFileHistory(QStringLiteral("/videos/a.mp4"), QStringLiteral("a.mp4"));
    store->flushPendingSave();
    forgetFile();
    QSignalSpy anySpy(store.get(), &ConfigStore::configurationChanged);

    const RecognitionSettings recognition = store->recognition();
    const struct {
        const char *name;
        std::function<void()> update;
    } sameValue[] = {
        {"subtitle settings", [&] { store->updateSubtitleSettings(store->subtitleSettings()); }},
        {"shortcuts", [&] { store->updateShortcuts(store->shortcuts()); }},
        {"speed preset", [&] { store->updateSpeedPreset(2, store->speedPresets().at(2)); }},
        {"reset speed presets", [&] { store->resetSpeedPresets(); }},
        {"doubao key", [&] { store->setAPIConfig(store->apiConfig()); }},
        {"storage", [&] { store->setStorage(store->storage()); }},
        {"cloud", [&] { store->setCloud(store->cloud()); }},
        {"recognition", [&] { EXPECT_TRUE(store->setRecognition(recognition)); }},
        {"cloud audio quality",
         [&] { store->updateRecognitionAudioQuality(RecognitionBackend::cloud, recognition.cloudAudioQuality); }},
        {"manual audio quality", [&] { store->updateManualAudioQuality(recognition.manualAudioQuality); }},
        {"group colour", [&] { store->setSegmentGroupColor(QStringLiteral("b"), std::nullopt); }},
        {"group reset", [&] { store->resetSegmentGroup(QStringLiteral("c")); }},
        {"spec folder", [&] { store->setExportSpecFolderName(std::nullopt, QStringLiteral("proxy")); }},
    };
    // Both paths are covered: hasPendingSave shows a delayed save, written() an immediate one. The
    // file isn't removed between the entries, so after one entry that writes, the later ones fail
    // too; the first trace names the culprit.
    for (const auto &c : sameValue) {
        SCOPED_TRACE(c.name);
        c.update();
        EXPECT_FALSE(store->hasPendingSave());
        store->flushPendingSave();
        EXPECT_FALSE(written());
        EXPECT_EQ(anySpy.count(), 0);
    }
    // The second clear finds an empty list. The file seen next comes from the first one, so a
    // clear has to be repeated after forgetFile to show that it writes nothing.
    store->clearFileHistory();
    store->clearFileHistory();
    ASSERT_TRUE(written()) << "the first clear changes the list";
    forgetFile();
    store->clearFileHistory();
    EXPECT_FALSE(written());
}

TEST_F(ConfigStoreTest, SubtitleStyleChangesAreWrittenAtOnceAndOnlyWhenTheyChangeSomething)
{
    auto store = makeStore();
    QSignalSpy styleSpy(store.get(), &ConfigStore::subtitleSettingsChanged);

    // A slider drag: one update per move, each a real change, each handed to
    // the file at once; the file ends with the last value.
    SubtitleSettings settings = store->subtitleSettings();
    // Starting from the current size makes each of the five steps differ from the one before. Each
    // of them signals once and leaves no delayed save behind.
    const qint64 from = settings.subtitleFontSize;
    for (int step = 1; step <= 5; ++step) {
        settings.subtitleFontSize = from + step;
        store->updateSubtitleSettings(settings);
        EXPECT_FALSE(store->hasPendingSave());
    }
    EXPECT_EQ(styleSpy.count(), 5);
    ASSERT_TRUE(written());
    EXPECT_EQ(fileJson()["subtitleSettings"]["subtitleFontSize"], from + 5);

    // Letting go on the same value writes and signals nothing more.
    forgetFile();
    store->updateSubtitleSettings(settings);
    // One second is longer than the save delay, so even a save wrongly put on the timer would have
    // reached the file by the check below.
    clock->advance(1s);
    store->flushPendingSave();
    EXPECT_FALSE(written());
    EXPECT_EQ(styleSpy.count(), 5);
}

TEST_F(ConfigStoreTest, BurstOfDelayedChangesIsWrittenOnceHalfASecondAfterTheLast)
{
    auto store = makeStore();
    StorageSettings storage;
    // The changes come at 0, 30, up to 270 ms, and the loop ends at 300 ms. The last one is due at
    // 770 ms. A timer that wasn't restarted would have fired 500 ms after the first change, which
    // the check at 769 ms would notice.
    for (int i = 0; i < 10; ++i) {
        storage.tos.bucket = QStringLiteral("bucket-%1").arg(i);
        store->setStorage(storage);
        clock->advance(30ms);
    }
    EXPECT_EQ(clock->lastDelay, 500ms);
    EXPECT_FALSE(written());
    clock->advance(500ms - 30ms - 1ms); // 1 ms before the deadline of the last change
    EXPECT_FALSE(written());
    clock->advance(1ms);
    ASSERT_TRUE(written());
    EXPECT_EQ(fileJson()["storage"]["tos"]["bucket"], "bucket-9");
    EXPECT_FALSE(store->hasPendingSave());

    // Quitting writes what is pending; with nothing pending it writes nothing.
    forgetFile();
    // A colour change is a delayed one, so the file appears through flushPendingSave and not by
    // itself. The digits are stored in upper case, and group C is the third entry of the list.
    store->setSegmentGroupColor(QStringLiteral("c"), QStringLiteral("#00ff00"));
    store->flushPendingSave();
    ASSERT_TRUE(written());
    EXPECT_EQ(fileJson()["segmentGroups"][2]["colorHex"], "#00FF00");
    forgetFile();
    store->flushPendingSave();
    EXPECT_FALSE(written());

    // A store that goes away drops its pending save.
    store->setExportSpecFolderName(QStringLiteral(" Proxies "), QStringLiteral("proxy"));
    EXPECT_EQ(store->exportSpecFolderName(QStringLiteral("proxy")), QStringLiteral("Proxies"));
    store.reset();
    clock->advance(1s);
    EXPECT_FALSE(written());
}

TEST_F(ConfigStoreTest, RealTimerWritesAfterTheDelay)
{
    // With no save timer in the options the store uses its own real one, here with a 20 ms delay.
    // It also has its own writer, which the fixture's flush doesn't reach, so the file is polled
    // for up to 20 seconds.
    ConfigStore::Options options;
    options.folder = dir.path();
    options.credentials = keyring;
    options.saveDelay = 20ms;
    ConfigStore store(std::move(options));
    store.setCloud({QString(), true});
    EXPECT_FALSE(written());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return written(); }, 20000));
}

TEST_F(ConfigStoreTest, RecognitionLockAndAudioQualities)
{
    auto store = makeStore();
    bool recognising = true;
    // The store asks this callback at each change instead of keeping the answer, so switching the
    // variable further down is enough to lift the lock. The variable is captured by reference and
    // must live as long as the store uses it.
    store->attachRecognitionLock([&] { return recognising; });
    RecognitionSettings settings = store->recognition();
    settings.backend = RecognitionBackend::doubao;
    EXPECT_FALSE(store->setRecognition(settings));
    EXPECT_EQ(store->recognition().backend, RecognitionBackend::cloud);
    EXPECT_FALSE(written());

    // The lock guards setRecognition as a whole, but the two audio quality setters work while a
    // recognition runs. They are written at once, as the clock isn't moved.
    store->updateRecognitionAudioQuality(RecognitionBackend::doubao, RecognitionAudioQuality::kbps32);
    store->updateManualAudioQuality(ManualRecognitionAudioQuality::kbps64);
    EXPECT_EQ(store->recognition().doubaoAudioQuality, RecognitionAudioQuality::kbps32);
    EXPECT_EQ(store->recognition().manualAudioQuality, ManualRecognitionAudioQuality::kbps64);
    EXPECT_TRUE(written());

    recognising = false;
    // The settings passed here were copied before the two qualities were changed, so just the
    // backend is compared afterwards.
    EXPECT_TRUE(store->setRecognition(settings));
    EXPECT_EQ(store->recognition().backend, RecognitionBackend::doubao);
}

TEST_F(ConfigStoreTest, GroupsKeysAndLayoutFlag)
{
    auto store = makeStore();
    // Group letters are matched in either case, and a colour may come without its leading #. The
    // stored form has the # and upper case digits.
    store->setSegmentGroupColor(QStringLiteral("b"), QStringLiteral("12ab34"));
    EXPECT_EQ(store->segmentGroup(QStringLiteral("B")).colorHex, QStringLiteral("#12AB34"));
    // Five digits are not a colour. The invalid text doesn't leave the earlier #12AB34 in place
    // but clears the group's colour.
    store->setSegmentGroupColor(QStringLiteral("b"), QStringLiteral("#12ab3"));
    EXPECT_EQ(store->segmentGroup(QStringLiteral("b")).colorHex, std::nullopt);
    store->setSegmentGroupFolderName(QStringLiteral("q"), QStringLiteral("  Intro "));
    EXPECT_EQ(store->segmentGroup(QStringLiteral("Q")).folderName, QStringLiteral("Intro"));
    store->resetSegmentGroup(QStringLiteral("Q"));
    EXPECT_EQ(store->segmentGroup(QStringLiteral("Q")), SegmentGroupSetting(QStringLiteral("Q")));
    // Lets the delayed save of the edits above run out. Otherwise hasPendingSave would still be
    // true for them and say nothing about the unknown letter that follows.
    clock->advance(1s);
    forgetFile();
    store->setSegmentGroupColor(QStringLiteral("1"), QStringLiteral("#FFFFFF"));
    EXPECT_FALSE(store->hasPendingSave());

    // Blanks alone count as no key, but a line break does count as one. The check strips less than
    // a general whitespace trim would.
    store->setAPIConfig({QStringLiteral("   "), false});
    EXPECT_FALSE(store->isAPIConfigured());
    store->setAPIConfig({QStringLiteral("\n"), false});
    EXPECT_TRUE(store->isAPIConfigured());

    QSignalSpy layoutSpy(store.get(), &ConfigStore::landscapeSwapsSubtitleAndSegmentsChanged);
    // False is already the value of a fresh start, so the first call signals nothing. The change
    // to true is written without moving the clock.
    store->setLandscapeSwapsSubtitleAndSegments(false);
    EXPECT_EQ(layoutSpy.count(), 0);
    store->setLandscapeSwapsSubtitleAndSegments(true);
    EXPECT_EQ(layoutSpy.count(), 1);
    EXPECT_EQ(fileJson()["landscapeSwapsSubtitleAndSegments"], true);
}

TEST_F(ConfigStoreTest, RecentFiles)
{
    auto store = makeStore();
    // Twenty files fill the list to its limit, newest first. Each gets its own second, so the
    // times run from 12:00:01 to 12:00:20.
    for (int i = 0; i < 20; ++i) {
        now = now.addSecs(1);
        store->addFileHistory(QStringLiteral("/v/%1.mp4").arg(i), QStringLiteral("%1.mp4").arg(i));
    }
    ASSERT_EQ(store->fileHistory().size(), 20);
    now = now.addSecs(60);
    // A path already in the list moves to the front with its new name and time, and no other entry
    // is pushed out. The order behind it stays, so 19 comes second.
    store->addFileHistory(QStringLiteral("/v/15.mp4"), QStringLiteral("renamed.mp4")); // fifth from the front
    EXPECT_EQ(store->fileHistory().size(), 20);
    EXPECT_EQ(store->fileHistory().constFirst(), (FileHistoryItem{QStringLiteral("/v/15.mp4"), QStringLiteral("renamed.mp4"), now}));
    EXPECT_EQ(store->fileHistory().at(1).filePath, QStringLiteral("/v/19.mp4"));

    store->addFileHistory(QStringLiteral("/v/new.mp4"), QStringLiteral("new.mp4"));
    EXPECT_EQ(store->fileHistory().size(), 20);
    EXPECT_EQ(store->fileHistory().constLast().filePath, QStringLiteral("/v/1.mp4")); // "/v/0.mp4" dropped
    // Twenty seconds from the loop and sixty after it bring noon to 12:01:20, written in UTC
    // without fractions.
    EXPECT_EQ(fileJson()["fileHistory"][0]["timestamp"], "2026-01-31T12:01:20Z");

    // The project store's view of the same list.
    FileHistoryAccess *access = store->fileHistoryAccess();
    EXPECT_EQ(access->fileHistory().constFirst().filePath, QStringLiteral("/v/new.mp4"));
    access->removeFromHistory(0);
    EXPECT_EQ(store->fileHistory().constFirst().filePath, QStringLiteral("/v/15.mp4"));
    access->clearFileHistory();
    EXPECT_TRUE(store->fileHistory().isEmpty());
}

TEST_F(ConfigStoreTest, OverlongOrDuplicatedHistoryInTheFileIsCleanedAtLoad)
{
    nlohmann::json json = fullConfig(5);
    json["fileHistory"] = nlohmann::json::array();
    // The remainder by 22 makes the last three entries repeat paths 0, 1 and 2. That leaves 22
    // different paths, of which 20 are kept, starting with the first in the file. All times are
    // equal, so the order can't come from them.
    for (int i = 0; i < 25; ++i) {
        const std::string path = "/v/" + std::to_string(i % 22) + ".mp4";
        json["fileHistory"].push_back({{"filePath", path}, {"fileName", "x"}, {"timestamp", "2025-03-01T08:15:30Z"}});
    }
    writeFile(json);
    auto store = makeStore();
    const auto history = store->fileHistory();
    ASSERT_EQ(history.size(), 20);
    QSet<QString> paths;
    for (const auto &item : history)
        paths.insert(item.filePath);
    EXPECT_EQ(paths.size(), 20);
    EXPECT_EQ(history.constFirst().filePath, QStringLiteral("/v/0.mp4"));
}

TEST_F(ConfigStoreTest, PlaintextSecretMovesToTheCredentialStoreAndLeavesTheFileAtOnce)
{
    nlohmann::json json = fullConfig(5);
    // The key stands in the file of a current version, so this is no migration: the load itself
    // moves it to the credential store and rewrites the file without waiting for a change.
    json["cloud"] = {{"apiKey", "plain-cloud"}, {"hasAcceptedPrivacy", true}};
    writeFile(json);
    {
        auto store = makeStore();
        EXPECT_EQ(store->cloud().apiKey, QStringLiteral("plain-cloud"));
        EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey)),
                  QStringLiteral("plain-cloud"));
        EXPECT_EQ(fileJson()["cloud"]["apiKey"], "");
        EXPECT_FALSE(fileBytes().contains("plain-cloud"));
    }
    // The file now has an empty key, so the second store can find the value in the credential
    // store alone.
    auto store = makeStore();
    EXPECT_EQ(store->cloud().apiKey, QStringLiteral("plain-cloud"));
    EXPECT_TRUE(store->cloud().hasAcceptedPrivacy);
}

TEST_F(ConfigStoreTest, WithoutACredentialServiceSecretsLiveForTheSessionOnly)
{
    // Set before the store is made, so its first lookups fail as well. A failed lookup alone isn't
    // reported; the warning comes when there is a secret that can't be kept.
    keyring->unavailable = true;
    auto store = makeStore();
    QSignalSpy unavailableSpy(store.get(), &ConfigStore::credentialStoreUnavailable);
    EXPECT_FALSE(store->isCredentialStoreUnavailable()) << "nothing to keep yet";

    store->setCloud({QStringLiteral("session-key"), true});
    store->save();
    EXPECT_TRUE(store->isCredentialStoreUnavailable());
    EXPECT_EQ(unavailableSpy.count(), 1);
    // The secret goes on working in memory although it could not be stored. The file must not
    // become a substitute for the credential store, so its field stays empty.
    EXPECT_EQ(store->cloud().apiKey, QStringLiteral("session-key"));
    EXPECT_EQ(fileJson()["cloud"]["apiKey"], "");
    EXPECT_FALSE(fileBytes().contains("session-key"));

    store->setAPIConfig({QStringLiteral("other"), false});
    store->save();
    EXPECT_EQ(unavailableSpy.count(), 1) << "said once";
    // No plain file anywhere in the folder holds the secret.
    writer->flush();
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("session-key")) << name.toStdString();
    }
}

TEST_F(ConfigStoreTest, ASlowCredentialStoreNeverOverwritesANewerValue)
{
    keyring->items.insert(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey), QStringLiteral("stored"));
    keyring->items.insert(ConfigStore::credentialItem(ConfigStore::Secret::doubaoAPIKey), QStringLiteral("doubao"));
    // From here on the credential store queues its operations and answers one for each release(),
    // so the store starts with empty keys while its lookups are still open.
    keyring->deferred = true;
    auto store = makeStore();
    EXPECT_TRUE(store->cloud().apiKey.isEmpty());
    QSignalSpy apiSpy(store.get(), &ConfigStore::apiConfigChanged);

    // The user's key is set before the lookup of the old one has answered. When "stored" arrives
    // later, it must lose against "typed", both in memory and in the credential store.
    store->setCloud({QStringLiteral("typed"), false});
    store->save();
    // Let every queued operation through, one at a time.
    for (int i = 0; i < 10; ++i) {
        keyring->release();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(store->cloud().apiKey, QStringLiteral("typed"));
    EXPECT_EQ(keyring->items.value(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey)), QStringLiteral("typed"));
    EXPECT_EQ(store->apiConfig().apiKey, QStringLiteral("doubao")); // arrived late, nothing newer
    EXPECT_EQ(apiSpy.count(), 1);
}

TEST_F(ConfigStoreTest, UnreadableFileIsKeptAsideBeforeTheFreshFileIsWritten)
{
    // The JSON is well formed, but "auto" is not a known appearance. One bad value makes the whole
    // file count as unreadable; the store starts fresh instead of replacing that one field.
    const QByteArray damaged = "{\"version\": 5, \"appearance\": \"auto\"}";
    writeFile(damaged);
    auto store = makeStore();
    EXPECT_EQ(store->appearance(), AppearanceMode::dark);
    EXPECT_EQ(store->recognition().backend, RecognitionBackend::cloud);
    EXPECT_EQ(fileBytes(), damaged) << "nothing is written at start";

    store->setAppearance(AppearanceMode::light);
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("config.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // Eight digits, a T, six digits and a Z: a UTC time in the name, so copies set aside at
    // different times don't share a name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^config\\.json\\.unreadable-\\d{8}T\\d{6}Z$")).match(kept.first()).hasMatch());
    QFile keptFile(dir.filePath(kept.first()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    EXPECT_EQ(fileJson()["appearance"], "light");

    // Only once: later saves simply replace the good file.
    store->setAppearance(AppearanceMode::dark);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("config.json.unreadable-*")}, QDir::Files).size(), 1);
}

TEST_F(ConfigStoreTest, SlashesAreEscapedInTheFile)
{
    auto store = makeStore();
    store->addFileHistory(QStringLiteral("/videos/a.mp4"), QStringLiteral("a.mp4"));
    // This has to be checked on the raw bytes, since "\/" and "/" are the same character to a JSON
    // parser, as the next line shows.
    EXPECT_TRUE(fileBytes().contains("\"\\/videos\\/a.mp4\""));
    EXPECT_EQ(fileJson()["fileHistory"][0]["filePath"], "/videos/a.mp4");
}

TEST_F(ConfigStoreTest, ChangesAreWrittenInOrderTheLatestWinsAndNothingIsLostAtQuitOrTeardown)
{
    // Quitting: the delayed save is started and every queued write finished.
    auto store = makeStore();
    // Eighty quick changes go through the queue. The last round has i = 39, which leaves preset 4
    // (39 % 5) and, as an odd number, the light appearance.
    for (int i = 0; i < 40; ++i) {
        store->setActiveSpeedPresetIndex(i % 5);
        store->setAppearance(i % 2 ? AppearanceMode::light : AppearanceMode::dark);
    }
    StorageSettings storage;
    storage.tos.bucket = QStringLiteral("last-bucket");
    store->setStorage(storage); // delayed
    store->flushPendingSave();
    {
        // Read directly and not through fileBytes(), which would flush the writer itself and hide
        // a flushPendingSave that returns too early.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "on disk as soon as the flush returns";
        const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString());
        EXPECT_EQ(json["activeSpeedPresetIndex"], 4);
        EXPECT_EQ(json["appearance"], "light");
        EXPECT_EQ(json["storage"]["tos"]["bucket"], "last-bucket");
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the private mode survives the background write";
    store.reset();

    // A store with its own writer that simply goes away still leaves its last state.
    QFile::remove(path());
    {
        // No writer is given, so the store owns one and has to finish its queue while being
        // destroyed. The file is read straight after the block for that reason. Recent files are
        // written at once; a delayed save would be dropped here.
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = keyring;
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(clock);
        ConfigStore own(std::move(options));
        for (int i = 0; i < 25; ++i)
            own.addFileHistory(QStringLiteral("/v/%1.mp4").arg(i), QStringLiteral("%1.mp4").arg(i));
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString());
    // Of 25 files the last twenty remain, with number 24 in front. This shows that the final write
    // reached the disk and not one of the earlier ones.
    ASSERT_EQ(json["fileHistory"].size(), 20u);
    EXPECT_EQ(json["fileHistory"][0]["filePath"], "/v/24.mp4");
}

TEST_F(ConfigStoreTest, AFifoOrAnEndlessDeviceInPlaceOfTheFileNeitherBlocksNorIsWrittenOver)
{
    // Opening a FIFO for reading blocks until someone opens it for writing, so the store has to
    // look at the file type before it reads.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    {
        auto store = makeStore(); // a plain read would wait for a writer for ever
        EXPECT_EQ(store->appearance(), AppearanceMode::dark);
        store->setAppearance(AppearanceMode::light);
        EXPECT_EQ(fileJson()["appearance"], "light");
    }
    // QDir::Files lists regular files and would miss a FIFO; QDir::System is the filter that
    // includes it.
    QStringList kept = QDir(dir.path()).entryList({QStringLiteral("config.json.unreadable-*")}, QDir::System);
    ASSERT_EQ(kept.size(), 1) << "the FIFO itself is set aside";
    ASSERT_TRUE(QFile::remove(dir.filePath(kept.first())));

    ASSERT_TRUE(QFile::remove(path()));
    // The path is now a symbolic link to a device that yields bytes without end. Reading it to its
    // end would not finish, so load has to report it as unreadable. Removing the path later
    // removes the link, not the device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path()));
    const ConfigStore::LoadResult endless = ConfigStore::load(path());
    EXPECT_EQ(endless.status, ConfigStore::LoadStatus::unreadable);
    EXPECT_FALSE(endless.configuration);

    // Deep nesting is a decoding error like any other.
    ASSERT_TRUE(QFile::remove(path()));
    nlohmann::json deep = fullConfig(5);
    std::string text = deep.dump();
    // The text goes in front of the closing brace, so the result is still valid JSON with one
    // unknown field. Unknown fields are otherwise accepted; here it is the depth of 100000 arrays
    // that must be refused without exhausting the stack.
    text.insert(text.size() - 1, ",\"extra\":" + std::string(100000, '[') + std::string(100000, ']'));
    writeFile(QByteArray::fromStdString(text));
    EXPECT_EQ(ConfigStore::load(path()).status, ConfigStore::LoadStatus::unreadable);
}

// A configuration that stored only some groups (or none) keeps the colour and
// folder edits of every letter, in memory and after the next start.
TEST_F(ConfigStoreTest, GroupEditsOfEveryLetterPersist)
{
    nlohmann::json json = fullConfig(AppConfiguration::currentVersion);
    json["segmentGroups"] = nlohmann::json::array({{{"letter", "A"}}});
    writeFile(json);
    auto store = makeStore();
    const QStringList letters = SegmentGroupSetting::letters();
    // Gives each letter its own colour: index 0 becomes #10A0B0 and index 25 becomes #29A0B0.
    // Adding 16 means that two hex digits are needed without padding.
    auto hexOf = [](int index) { return QStringLiteral("#%1A0B0").arg(index + 16, 2, 16, QLatin1Char('0')).toUpper(); };
    for (int index = 0; index < letters.size(); ++index) {
        // The colour is set through the lower case letter and the folder name through the upper
        // case one, so both must end up in the same group.
        store->setSegmentGroupColor(letters[index].toLower(), hexOf(index));
        store->setSegmentGroupFolderName(letters[index], QStringLiteral("Folder %1").arg(letters[index]));
    }
    // Group edits are delayed. The clock lets the save start and the flush waits for it to finish;
    // without both, the second store could read the old file.
    clock->advance(10s);
    writer->flush();

    auto reopened = makeStore();
    ASSERT_EQ(reopened->segmentGroups().size(), 26);
    for (int index = 0; index < letters.size(); ++index) {
        SCOPED_TRACE(letters[index].toStdString());
        const SegmentGroupSetting expected(letters[index], hexOf(index), QStringLiteral("Folder %1").arg(letters[index]));
        EXPECT_EQ(store->segmentGroup(letters[index]), expected);
        EXPECT_EQ(reopened->segmentGroup(letters[index]), expected);
    }
}

// The settings folder is on a disk that fills up: a change then cannot be
// written. It stays the configuration in memory and is listed as unsaved with
// its file; a later change, a retry or the quit's write puts it on disk once
// there is room, and given up it is never written.
TEST(ConfigStoreFullDisk, AChangeTheDiskRefusedStaysPendingUntilWritten)
{
    enum class Then { retry, saveAllNow, laterChange, givenUp };
    const struct {
        const char *name;
        Then then;
    } cases[] = {
        {"a retry", Then::retry},
        {"the quit writes everything", Then::saveAllNow},
        {"a later change", Then::laterChange},
        {"given up", Then::givenUp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new small disk and a new store on it. If no disk can be mounted, the
        // skip ends the whole test, not just this case.
        SmallDisk disk("128k");
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        std::unique_ptr<ConfigStore> store = makeQuietConfigStore(disk.path());
        const QString file = disk.filePath(QStringLiteral("config.json"));
        const auto onDisk = [&] {
            QFile read(file);
            // The parser is told not to throw, so half-written content fails a comparison instead
            // of ending the test early. A missing file gives a null value.
            return read.open(QIODevice::ReadOnly) ? nlohmann::json::parse(read.readAll().toStdString(), nullptr, false)
                                                  : nlohmann::json();
        };
        // A first successful save puts a known value on the disk. The later checks can then tell a
        // refused write, which leaves "system", from one that damaged or emptied the file.
        store->setAppearance(AppearanceMode::system);
        store->flushPendingSave();
        QCoreApplication::processEvents();
        ASSERT_EQ(onDisk()["appearance"], "system");

        disk.fill();
        QSignalSpy changed(store.get(), &ConfigStore::unsavedEditsChanged);
        store->setAppearance(AppearanceMode::light);
        // The write fails in the background and is reported through the event loop, so the spy has
        // to wait for the signal. The list of unsaved edits is read after it.
        ASSERT_TRUE(changed.wait(20000));
        const QList<UnsavedEdits::Item> unsaved = store->unsavedEdits();
        ASSERT_EQ(unsaved.size(), 1);
        EXPECT_EQ(unsaved[0].kind, UnsavedEdits::Kind::settings);
        EXPECT_EQ(unsaved[0].path, file);
        EXPECT_FALSE(unsaved[0].reason.isEmpty());
        EXPECT_EQ(store->appearance(), AppearanceMode::light);
        EXPECT_EQ(onDisk()["appearance"], "system");
        // With the disk still full the call reports failure, and the last good file stays whole.
        EXPECT_FALSE(store->saveAllNow()) << "still full";
        EXPECT_EQ(onDisk()["appearance"], "system");

        disk.free();
        switch (c.then) {
        case Then::retry:
            // The retry runs in the background, so its end is awaited. saveAllNow in the next case
            // returns when the write is done and needs no waiting.
            store->retryUnsaved();
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->unsavedEdits().isEmpty(); }));
            break;
        case Then::saveAllNow: EXPECT_TRUE(store->saveAllNow()); break;
        case Then::laterChange:
            // This changes an unrelated setting. Each write contains the whole configuration, so
            // the refused appearance goes to disk along with it.
            store->setLandscapeSwapsSubtitleAndSegments(!store->landscapeSwapsSubtitleAndSegments());
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->unsavedEdits().isEmpty(); }));
            break;
        case Then::givenUp:
            // After giving up, a full save succeeds because there is nothing left to write, and
            // the file keeps the older value although there is room again. The continue goes on
            // with the outer loop and skips the checks for a written change.
            store->discardUnsaved();
            EXPECT_TRUE(store->unsavedEdits().isEmpty());
            EXPECT_TRUE(store->saveAllNow()) << "nothing is left to write";
            EXPECT_EQ(onDisk()["appearance"], "system");
            continue;
        }
        EXPECT_TRUE(store->unsavedEdits().isEmpty());
        EXPECT_EQ(onDisk()["appearance"], "light");
    }
}

// The appearance is read before any store exists (for the setup screen), from
// the file a store wrote; reading it writes nothing, and a missing or
// unreadable file gives the default.
TEST_F(ConfigStoreTest, StoredAppearanceIsReadWithoutAStore)
{
    // Takes the folder, not the path of the file as ConfigStore::load does. There is no file yet,
    // so the default comes back and none is created.
    EXPECT_EQ(ConfigStore::storedAppearance(dir.path()), AppConfiguration::fresh().appearance);
    EXPECT_FALSE(written());
    for (const AppearanceMode mode : {AppearanceMode::dark, AppearanceMode::light, AppearanceMode::system}) {
        {
            auto store = makeStore();
            // Sets another mode first, because setting the current one writes nothing. In the
            // first round the store already starts dark, and without this step there would be no
            // file to read.
            store->setAppearance(mode == AppearanceMode::system ? AppearanceMode::dark : AppearanceMode::system);
            store->setAppearance(mode);
            store->flushPendingSave();
        }
        const QByteArray before = fileBytes();
        EXPECT_EQ(ConfigStore::storedAppearance(dir.path()), mode);
        EXPECT_EQ(fileBytes(), before);
    }
    // Unreadable content gives the default too, and the bytes stay as they are: putting a damaged
    // file aside is left to a store that wants to write.
    writeFile(QByteArray("{ not json"));
    EXPECT_EQ(ConfigStore::storedAppearance(dir.path()), AppConfiguration::fresh().appearance);
    EXPECT_EQ(fileBytes(), QByteArray("{ not json"));
}

