/*
 * Checks three steps of building an export receipt: choosing the label for a segment's settings,
 * estimating how many bytes the discarded footage takes, and assembling the receipt from written
 * files. Labels run through one table, with a lambda in place of the preset store so that no
 * stored presets are needed. The assembly test writes small files of known length first, because
 * the receipt is expected to take its sizes from disk.
 */
#include "Localization/L10n.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/ExportTypeLabel.h"
#include "Models/LocalizedDomain.h"
#include "Services/Export/ExportReceiptBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

QString text(const char *key) { return L10n::text(L10nKey(QString::fromLatin1(key))); }

// Version 2 is the default because version 1 changes the outcome for custom: it yields the
// lost-preset label, where version 2 yields the plain type label.
SegmentExportSettings settings(ExportType type, qint64 version = 2)
{
    SegmentExportSettings s;
    s.type = type;
    s.paramVersion = version;
    return s;
}

// The file is closed when it goes out of scope, so its full size is on disk by the time the path
// is used. A failed open still returns the path and shows up later as a wrong size.
QString writeFile(const QTemporaryDir &dir, const QString &name, int bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(bytes, 'x'));
    return path;
}

} // namespace

TEST(ExportReceiptBuilder, LabelsEveryKindOfChoice)
{
    const auto lookup = [](const QString &id) -> std::optional<QString> {
        if (id == QStringLiteral("kadrel.user.kept"))
            return QStringLiteral("My reels");
        // An empty answer is how a user preset that no longer exists is reported; the "gone" id
        // below ends here and gets the lost-preset label.
        return std::nullopt;
    };
    auto user = settings(ExportType::userPreset);
    user.presetId = QStringLiteral("kadrel.user.kept");
    auto deleted = user;
    deleted.presetId = QStringLiteral("kadrel.user.gone");
    auto builtin = settings(ExportType::builtinPreset);
    builtin.presetId = QStringLiteral("kadrel.builtin.p02");
    auto unknownBlank = settings(ExportType::unknownPreset);
    // A name made only of whitespace counts as no name, while " Old " below is trimmed to "Old"
    // before it goes into the label.
    unknownBlank.presetNameSnapshot = QStringLiteral("  \n ");
    auto unknownNamed = settings(ExportType::unknownPreset);
    unknownNamed.presetNameSnapshot = QStringLiteral(" Old ");
    // Preserved raw settings win over the type: even an empty object turns a master export, which
    // has its own label, into a lost preset.
    auto raw = settings(ExportType::master);
    raw.preservedRawSettings = nlohmann::json::object();

    struct {
        SegmentExportSettings settings;
        QString label;
    } const cases[] = {
        {settings(ExportType::custom, 1), text("segment.export.lostPreset")},
        {settings(ExportType::custom, 2), LocalizedDomain::exportType(ExportType::custom)},
        {settings(ExportType::master, 1), LocalizedDomain::exportType(ExportType::master)},
        {user, QStringLiteral("My reels")},
        {deleted, text("segment.export.lostPreset")},
        {builtin, ExportPresetCatalog::name(QStringLiteral("kadrel.builtin.p02"))},
        {unknownBlank, text("segment.export.unknownPreset")},
        {unknownNamed, L10n::text(L10nKey(QStringLiteral("segment.export.unknownPresetWithName")), {"Old"})},
        {raw, text("segment.export.lostPreset")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportReceiptBuilder::label(c.settings, lookup), c.label) << c.label.toStdString();
}

TEST(ExportReceiptBuilder, DiscardedBytesFollowTheDiscardedShare)
{
    // The discarded lengths are summed: 10 + 15 is a quarter of 100, so a quarter of the bytes.
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(1000000, 100, {10, 15}), 250000);
    // 150 of 100 is capped at the whole file.
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(1000000, 100, {80, 70}), 1000000);
    // A zero total length answers 0 instead of dividing by it.
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(1000000, 0, {10}), 0);
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(0, 100, {10}), 0);
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(1000000, 100, {-5}), 0);
    // The largest qint64 rounds up to 2^63 as a double, which no longer fits the type, so the
    // result has to be clamped before it is converted back.
    EXPECT_EQ(ExportReceiptBuilder::discardedBytesEstimate(std::numeric_limits<qint64>::max(), 1, {1e300}),
              std::numeric_limits<qint64>::max());
}

TEST(ExportReceiptBuilder, ReceiptReadsSizesFromDiskAndNamesOutputsWithoutEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = writeFile(dir, QStringLiteral("source.mp4"), 1000);
    const QString first = writeFile(dir, QStringLiteral("a-1.mov"), 100);
    const QString second = writeFile(dir, QStringLiteral("b-2.mp4"), 50);
    ExportResult result{{first, second, dir.filePath(QStringLiteral("missing"))}, 3, {}};
    ExportReceiptBuilder::Source src{source, std::nullopt, 100, {25}};
    // One entry for three outputs: the first file takes it, and the others fall back to their base
    // name and the master label.
    const QList<ExportReceiptBuilder::Entry> entries{
        {QStringLiteral("Intro"), ExportType::custom, QStringLiteral("Custom"), QStringLiteral("A"),
         {QStringLiteral("audio track 1 (pcm_u8) converted to ALAC")}}};

    const ExportReceipt full = ExportReceiptBuilder::make(result, entries, true, dir.path(), src);
    EXPECT_EQ(full.sourceName, QStringLiteral("source.mp4"));
    EXPECT_EQ(full.sourceSize, 1000);
    // 100 + 50, with the file that was never written counting as 0.
    EXPECT_EQ(full.outputSize, 150);
    EXPECT_EQ(full.discardedBytes, 250);
    EXPECT_EQ(full.outputDirectory, dir.path());
    ASSERT_EQ(full.items.size(), 3);
    EXPECT_EQ(full.items[0], (ExportReceipt::Item{0, "Intro", "Custom", "MOV", 100, QStringLiteral("A"),
                                                  {QStringLiteral("audio track 1 (pcm_u8) converted to ALAC")}}));
    EXPECT_EQ(full.items[1].name, QStringLiteral("b-2"));
    EXPECT_EQ(full.items[1].typeLabel, ExportTypeLabel::text("master", "master"));
    EXPECT_EQ(full.items[1].format, QStringLiteral("MP4"));
    EXPECT_FALSE(full.items[1].groupId);
    EXPECT_TRUE(full.items[1].conversions.isEmpty());
    EXPECT_EQ(full.items[2].sizeBytes, 0);
    EXPECT_EQ(full.items[2].format, QString());

    // A probed size takes precedence over the 1000 bytes on disk. A quarter of 4000 would be 1000,
    // yet the false flag below makes the discarded bytes 0.
    src.probedSize = 4000;
    const ExportReceipt partial = ExportReceiptBuilder::make(result, entries, false, dir.path(), src);
    EXPECT_EQ(partial.sourceSize, 4000);
    EXPECT_EQ(partial.discardedBytes, 0);
}
