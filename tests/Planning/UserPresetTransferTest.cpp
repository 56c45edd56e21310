/*
 * Checks the JSON document that user presets are exported to and imported from. Several tests take
 * a valid entry from makeEntry, change a detail, wrap it with document and pass the bytes to
 * failure, which turns the error thrown by decode into a value to compare. The limits are enforced
 * by decode, not by encode: out-of-range values are written without complaint and refused on
 * reading. Writing also drops settings that the chosen mode does not use, so a round trip restores
 * defaults for them. The last tests cover write errors, unique names and message texts.
 */
#include "Planning/UserPresetTransfer.h"

#include "Foundation/JsonFileWriter.h"

#include "Localization/L10nRuntimeSnapshot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using Case = UserPresetTransferError::Case;

UserExportPreset preset(const QString &name)
{
    UserExportPreset p;
    p.id = QStringLiteral("kadrel.user.") + name;
    p.name = name;
    return p;
}

nlohmann::json entryJson(const QString &name)
{
    // Going through makeEntry gives an entry that decode accepts, so a test that changes one field
    // fails for that field alone.
    return UserPresetTransfer::makeEntry(preset(name));
}

QByteArray document(const nlohmann::json &presets, const nlohmann::json &extra = nlohmann::json::object())
{
    nlohmann::json doc{{"schemaVersion", 2}, {"kind", "kadrel.presets"}, {"presets", presets}};
    // Keys in extra replace the defaults above, which is how a row gets, say, schemaVersion 1
    // instead of 2.
    doc.update(extra);
    return QByteArray::fromStdString(doc.dump());
}

// The error `decode` raises, or none when it reads.
std::optional<UserPresetTransferError> failure(const QByteArray &bytes)
{
    try {
        UserPresetTransfer::decode(bytes);
    } catch (const UserPresetTransferError &e) {
        // Only this error type becomes a value; any other exception leaves the helper and fails
        // the test.
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(UserPresetTransfer, DocumentLevelFailures)
{
    const nlohmann::json one = nlohmann::json::array({entryJson(QStringLiteral("A"))});
    struct Row {
        const char *label;
        QByteArray bytes;
        UserPresetTransferError expected;
    };
    // The version is judged before the rest: schema 3 is reported as unsupported even though its
    // presets are a number. A version given as text does not count as a version, so it is reported
    // as invalid JSON, as is a kind in the wrong case.
    const std::vector<Row> rows{
        {"schema 1", document(one, {{"schemaVersion", 1}}), UserPresetTransferError::unsupportedSchema(1)},
        {"schema 3 with a broken body", R"({"schemaVersion": 3, "presets": 7})",
         UserPresetTransferError::unsupportedSchema(3)},
        {"schema as text", document(one, {{"schemaVersion", "2"}}), UserPresetTransferError::invalidJSON()},
        {"not JSON", "schemaVersion: 2", UserPresetTransferError::invalidJSON()},
        {"empty file", QByteArray(), UserPresetTransferError::invalidJSON()},
        {"upper-case kind", document(one, {{"kind", "KADREL.PRESETS"}}), UserPresetTransferError::invalidJSON()},
        {"empty list", document(nlohmann::json::array()), UserPresetTransferError::empty()},
        {"fractional exportedAt", document(one, {{"exportedAt", "2025-03-01T08:15:30.250Z"}}),
         UserPresetTransferError::invalidJSON()},
        // Nested far past any real file (the shared reader's limit), and a number no double holds.
        {"deep nesting", R"({"schemaVersion": 2, "presets": [{"extraParams": )" + QByteArray(50000, '[')
                             + QByteArray(50000, ']') + "}]}",
         UserPresetTransferError::invalidJSON()},
        {"number out of range", R"({"schemaVersion": 2, "presets": [{"crf": 1e400}]})",
         UserPresetTransferError::invalidJSON()},
    };
    // An input that decodes gives nullopt, which does not equal an expected error, so a wrongly
    // accepted row fails too.
    for (const auto &row : rows)
        EXPECT_EQ(failure(row.bytes), row.expected) << row.label;

    nlohmann::json badContainer = entryJson(QStringLiteral("A"));
    badContainer["container"] = "mkv";
    EXPECT_EQ(failure(document(nlohmann::json::array({badContainer}))), UserPresetTransferError::invalidJSON());
    nlohmann::json badCodec = entryJson(QStringLiteral("A"));
    // Codec names are matched by case: the entry that reads well further down uses "h264".
    badCodec["video"]["codec"] = "H264";
    EXPECT_EQ(failure(document(nlohmann::json::array({badCodec}))), UserPresetTransferError::invalidJSON());

    // Without "kind" and with a whole-second date the document reads.
    nlohmann::json noKind = nlohmann::json::parse(document(one, {{"exportedAt", "2025-03-01T08:15:30Z"}}).toStdString());
    // A missing kind is accepted, while a wrong one is refused in the rows above.
    noKind.erase("kind");
    EXPECT_FALSE(failure(QByteArray::fromStdString(noKind.dump())));
}

TEST(UserPresetTransfer, OneInvalidPresetRejectsTheWholeFile)
{
    // The spaces show that the error names the preset by its trimmed name.
    nlohmann::json second = entryJson(QStringLiteral("  Second  "));
    // 121 is over the frame rate limit; the valid presets on either side do not save the file.
    second["video"]["fps"] = {{"mode", "value"}, {"value", 121}};
    const auto error = failure(document(nlohmann::json::array({entryJson(QStringLiteral("First")), second, entryJson(QStringLiteral("Third"))})));
    EXPECT_EQ(error, UserPresetTransferError::invalidPreset(QStringLiteral("Second")));

    nlohmann::json blankName = entryJson(QStringLiteral("x"));
    blankName["name"] = "   ";
    EXPECT_EQ(failure(document(nlohmann::json::array({blankName}))), UserPresetTransferError::invalidPreset(QString()));
}

TEST(UserPresetTransfer, ValidationLimits)
{
    struct Row {
        const char *label;
        // Changes a preset that is valid before the edit, so the outcome depends on the edit
        // alone.
        std::function<void(UserExportPreset &)> edit;
        bool valid;
    };
    // Some limits depend on the codec: crf 60 passes for AV1 and fails for HEVC. The bit rate rows
    // also switch to cbr, because a crf preset is written without its bit rate and the bad value
    // would not reach decode.
    const std::vector<Row> rows{
        {"size 7680", [](auto &p) { p.size = 7680; }, true},
        {"size 7681", [](auto &p) { p.size = 7681; }, false},
        {"size 359", [](auto &p) { p.size = 359; }, false},
        {"fps 1", [](auto &p) { p.fps = 1.0; }, true},
        {"fps 0.5", [](auto &p) { p.fps = 0.5; }, false},
        {"crf 60 av1", [](auto &p) { p.crf = 60; p.codec = ExportCodec::av1; }, true},
        {"crf 60 hevc", [](auto &p) { p.crf = 60; p.codec = ExportCodec::hevc; }, false},
        {"crf -1", [](auto &p) { p.crf = -1; }, false},
        {"bitrate 0.05", [](auto &p) { p.rateControlMode = RateControlMode::cbr; p.bitrate = 0.05; }, false},
        {"bitrate 800", [](auto &p) { p.rateControlMode = RateControlMode::cbr; p.bitrate = 800; }, true},
        {"av1Speed 14 for h264", [](auto &p) { p.av1Speed = 14; }, false},
        {"blank extra parameter", [](auto &p) { p.extraParams = {QStringLiteral("-x"), QStringLiteral(" \n")}; }, false},
        {"extra parameter with spaces kept", [](auto &p) { p.extraParams = {QStringLiteral(" -x ")}; }, true},
    };
    for (const auto &row : rows) {
        UserExportPreset p = preset(QStringLiteral("P"));
        row.edit(p);
        // encode must write the invalid values as they are; it is called outside failure, so an
        // error thrown here would fail the test.
        const QByteArray bytes = UserPresetTransfer::encode({p}, QDateTime::currentDateTimeUtc());
        const auto error = failure(bytes);
        EXPECT_EQ(!error.has_value(), row.valid) << row.label;
        if (error)
            EXPECT_EQ(error->errorCase(), Case::invalidPreset) << row.label;
        else
            EXPECT_EQ(UserPresetTransfer::decode(bytes).constFirst().extraParams, p.extraParams) << row.label;
    }
}

TEST(UserPresetTransfer, LimitsApplyWhateverTheRateControlMode)
{
    // A crf-mode entry that also carries a bit rate (written by hand or by
    // another program) is checked on both.
    nlohmann::json entry = entryJson(QStringLiteral("Both"));
    // The crf of 23 is fine and the mode does not use the bit rate, yet 0.05 alone gets the entry
    // refused.
    entry["quality"]["software"] = {{"mode", "crf"}, {"crf", 23}, {"bitrateMbps", 0.05}};
    EXPECT_EQ(failure(document(nlohmann::json::array({entry}))),
              UserPresetTransferError::invalidPreset(QStringLiteral("Both")));
    // The other way round: 10 is a good rate, and the unused crf of 52 is what fails.
    entry["quality"]["software"] = {{"mode", "bitrate"}, {"crf", 52}, {"bitrateMbps", 10}};
    EXPECT_EQ(failure(document(nlohmann::json::array({entry}))),
              UserPresetTransferError::invalidPreset(QStringLiteral("Both")));
}

TEST(UserPresetTransfer, EntryDefaultsWhenRead)
{
    // The blank id, the size without a value and the empty quality object each make decode fall
    // back to a default.
    nlohmann::json entry{{"id", "  "},
                         {"name", "  Trim me "},
                         {"video", {{"codec", "h264"}, {"size", {{"mode", "shortEdge"}}}, {"fps", {{"mode", "source"}, {"value", 25}}}}},
                         {"quality", nlohmann::json::object()},
                         {"audio", {{"mode", "aac"}, {"bitrateKbps", 160}}},
                         {"container", "mov"},
                         {"exportFolderName", "  bad/name "}};
    const auto p = UserPresetTransfer::decode(document(nlohmann::json::array({entry}))).constFirst();
    EXPECT_TRUE(p.id.startsWith(QStringLiteral("kadrel.user.")));
    // The prefix has 12 characters, which leaves 36, the length of a UUID written with hyphens.
    EXPECT_EQ(p.id.size(), 48);
    // Upper-casing the id and restoring the prefix changes nothing only if the rest is already
    // upper case.
    EXPECT_EQ(p.id, p.id.toUpper().replace(QStringLiteral("KADREL.USER."), QStringLiteral("kadrel.user.")));
    EXPECT_EQ(p.name, QStringLiteral("Trim me"));
    EXPECT_EQ(p.size, std::nullopt);
    // Mode "source" wins over the value of 25 beside it.
    EXPECT_EQ(p.fps, std::nullopt);
    // The 160 in the entry is read as the 192 mode, while the 128 further down is kept as 128.
    EXPECT_EQ(p.audioMode, ExportAudioMode::aac192);
    EXPECT_EQ(p.rateControlMode, RateControlMode::crf);
    EXPECT_EQ(p.crf, 23);
    EXPECT_EQ(p.bitrate, 8.0);
    EXPECT_EQ(p.preset, EncoderPreset::medium);
    EXPECT_EQ(p.av1Speed, 8);
    EXPECT_EQ(p.profile, ExportProfile::auto_);
    EXPECT_EQ(p.proresProfile, ProResProfile::hq);
    EXPECT_FALSE(p.downgradeEnabled);
    EXPECT_TRUE(p.faststart);
    EXPECT_TRUE(p.preserveMetadata);
    EXPECT_FALSE(p.useHardwareEncoder);
    EXPECT_EQ(p.exportFolderName, std::nullopt); // rejected by the folder-name check, preset kept

    entry["quality"]["software"] = {{"mode", "bitrate"}};
    entry["audio"] = {{"mode", "aac"}, {"bitrateKbps", 128}};
    // Of these four entries two survive: the unknown engine "metal" is skipped, and the second
    // nvenc entry loses to the first, so the quality stays 50 and not 90.
    entry["quality"]["hardware"] = {{{"engine", "nvenc"}, {"mode", "quality"}, {"quality", 50}},
                                    {{"engine", "metal"}, {"mode", "quality"}, {"quality", 50}},
                                    {{"engine", "videotoolbox"}, {"mode", "bitrate"}, {"bitrateMbps", 20}},
                                    {{"engine", "nvenc"}, {"mode", "quality"}, {"quality", 90}}};
    const auto q = UserPresetTransfer::decode(document(nlohmann::json::array({entry}))).constFirst();
    EXPECT_TRUE(q.downgradeEnabled);
    EXPECT_EQ(q.rateControlMode, RateControlMode::cbr);
    EXPECT_EQ(q.audioMode, ExportAudioMode::aac128);
    ASSERT_EQ(q.hardwareEngines.size(), 2);
    EXPECT_EQ(q.hardwareEngines.at(0).engine, HardwareEngine::nvenc);
    EXPECT_EQ(q.hardwareEngines.at(0).quality, 50);
    EXPECT_EQ(q.hardwareEngines.at(1).engine, HardwareEngine::videotoolbox);
    EXPECT_TRUE(q.useHardwareEncoder);
}

TEST(UserPresetTransfer, WriteAndReadBackWithTheDocumentedDifferences)
{
    UserExportPreset crfPreset = preset(QStringLiteral("Web/Mobile"));
    crfPreset.id = QStringLiteral("  kadrel.user.web  ");
    crfPreset.name = QStringLiteral(" Web/Mobile ");
    crfPreset.size = 7680;
    crfPreset.fps = 29.97;
    crfPreset.keyframeSeconds = 2;
    crfPreset.codec = ExportCodec::hevc;
    crfPreset.audioMode = ExportAudioMode::aac256;
    crfPreset.crf = 28;
    // Not used in crf mode, so not written; reading gives the default of 8 back.
    crfPreset.bitrate = 40;
    crfPreset.engine = HardwareEngine::nvenc;
    // This switch keeps both hardware entries below out of the file, so the engine chosen above is
    // lost as well.
    crfPreset.useHardwareEncoder = false;
    crfPreset.hardwareEngines = {{HardwareEngine::qsv, HardwareControlMode::quality, 0, std::nullopt},
                                 {HardwareEngine::nvenc, HardwareControlMode::quality, 55, std::nullopt}};
    crfPreset.preserveMetadata = false;
    crfPreset.downgradeEnabled = true;
    crfPreset.extraParams = {QStringLiteral("-movflags"), QStringLiteral("+frag_keyframe")};
    crfPreset.exportFolderName = QStringLiteral("CON");

    UserExportPreset cbrPreset = preset(QStringLiteral("Archive"));
    cbrPreset.rateControlMode = RateControlMode::cbr;
    cbrPreset.bitrate = 100;
    // The counterpart in cbr mode: the crf is lost and returns as 23.
    cbrPreset.crf = 40;
    cbrPreset.exportFolderName = QStringLiteral("Archive");
    cbrPreset.format = ExportFormat::mov;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets-export.json"));
    UserPresetTransfer::write({crfPreset, cbrPreset}, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("Web/Mobile")) << "slashes are not escaped";
    const nlohmann::json written = nlohmann::json::parse(bytes.toStdString());
    EXPECT_EQ(written["schemaVersion"], 2);
    EXPECT_EQ(written["kind"], "kadrel.presets");
    EXPECT_TRUE(written.contains("exportedAt"));
    EXPECT_FALSE(written["presets"][0]["quality"]["software"].contains("bitrateMbps"));
    EXPECT_FALSE(written["presets"][0]["quality"].contains("hardware"));
    EXPECT_FALSE(written["presets"][1]["quality"].contains("hardware"));

    const auto back = UserPresetTransfer::decode(bytes);
    ASSERT_EQ(back.size(), 2);

    UserExportPreset expectedCRF = crfPreset;
    expectedCRF.id = QStringLiteral("kadrel.user.web");
    expectedCRF.name = QStringLiteral("Web/Mobile");
    // With no hardware entry to read, the engine comes back as videotoolbox rather than nvenc.
    expectedCRF.engine = HardwareEngine::videotoolbox;
    // A software preset writes no hardware entries, and so comes back software.
    expectedCRF.hardwareEngines.clear();
    expectedCRF.bitrate = 8.0;
    expectedCRF.exportFolderName.reset(); // a reserved device name is dropped
    EXPECT_EQ(back.at(0), expectedCRF);

    UserExportPreset expectedCBR = cbrPreset;
    expectedCBR.crf = 23;
    EXPECT_EQ(back.at(1), expectedCBR);
}

TEST(UserPresetTransfer, WritingFailures)
{
    // Encoding an empty list works; it is decode that refuses the result.
    EXPECT_EQ(failure(UserPresetTransfer::encode({}, QDateTime::currentDateTimeUtc())), UserPresetTransferError::empty());

    UserExportPreset nanFps = preset(QStringLiteral("N"));
    // JSON has no NaN. The failure is a JsonWriteError, not a transfer error, and it must leave no
    // file at the path.
    nanFps.fps = std::nan("");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json"));
    EXPECT_THROW(UserPresetTransfer::write({nanFps}, path), JsonWriteError);
    EXPECT_FALSE(QFile::exists(path));

    try {
        UserPresetTransfer::write({preset(QStringLiteral("A"))}, dir.filePath(QStringLiteral("missing/out.json")));
        // Without this line the test would pass if write raised nothing.
        FAIL() << "expected writeFailed";
    } catch (const UserPresetTransferError &e) {
        EXPECT_EQ(e.errorCase(), Case::writeFailed);
    }
}

TEST(UserPresetTransfer, UniqueName)
{
    const QSet<QString> used{QStringLiteral("Web"), QStringLiteral("Web (2)"), QStringLiteral("Web (3)"),
                             QStringLiteral("Clip (12)")};
    // Names are compared by case, so "web" is free although "Web" is taken.
    EXPECT_EQ(UserPresetTransfer::uniqueName(QStringLiteral("web"), used), QStringLiteral("web"));
    EXPECT_EQ(UserPresetTransfer::uniqueName(QStringLiteral("Web"), used), QStringLiteral("Web (4)"));
    // The number is taken off first, so this counts up from "Web" again: 2 and 3 are taken, 4 is
    // free.
    EXPECT_EQ(UserPresetTransfer::uniqueName(QStringLiteral("Web (2)"), used), QStringLiteral("Web (4)"));
    // Counting starts at 2 and not at 13, and the bare "Clip" is not offered although it is free.
    EXPECT_EQ(UserPresetTransfer::uniqueName(QStringLiteral("Clip (12)"), used), QStringLiteral("Clip (2)"));
    EXPECT_EQ(UserPresetTransfer::uniqueName(QStringLiteral("Web"), {QStringLiteral("Web")}), QStringLiteral("Web (2)"));
}

TEST(UserPresetTransfer, MessagesNameTheirKeys)
{
    // Read through whatever language the process has loaded (another test in
    // the same program may have loaded a pack): each message is its key's text.
    const auto &texts = L10nRuntimeSnapshot::shared();
    EXPECT_EQ(UserPresetTransferError::unsupportedSchema(3).localizedMessage(),
              texts.text(QStringLiteral("templateManager.transfer.error.unsupportedSchema"), {qint64(3)}));
    EXPECT_EQ(UserPresetTransferError::empty().localizedMessage(),
              texts.text(QStringLiteral("templateManager.transfer.error.empty")));
}
