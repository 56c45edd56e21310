#include "Planning/ExportFolderNameInput.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportArchive.h"

#include <gtest/gtest.h>

// What a typed folder name leads to: stored (trimmed), cleared, or refused
// with the message of its first problem.
TEST(ExportFolderNameInput, TypedNames)
{
    namespace K = L10nKeys::ExportArchive;
    QList<SegmentGroupSetting> groups = SegmentGroupSetting::defaults();
    groups[2].folderName = QStringLiteral("Intro"); // group C
    auto groupClash = [&](const QString &name) {
        return ExportFolderNameInput::clashesWithGroup(groups, QStringLiteral("A"), name);
    };
    struct Case {
        QString typed;
        std::optional<QString> error;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {QStringLiteral("CON.txt"), L10n::text(K::errorReserved), std::nullopt},
        {QStringLiteral("con.tar.gz"), L10n::text(K::errorReserved), std::nullopt},
        {QStringLiteral(".."), L10n::text(K::errorDotName), std::nullopt},
        {QString(101, QLatin1Char('x')), L10n::text(K::errorTooLong), std::nullopt},
        {QStringLiteral(" lead"), L10n::text(K::errorWhitespace), std::nullopt},
        {QStringLiteral("a:b"), L10n::text(K::errorIllegal), std::nullopt},
        {QStringLiteral("end."), L10n::text(K::errorTrailingDot), std::nullopt},
        // Group B has no name, so its folder is "B"; group C is "Intro".
        {QStringLiteral("b"), L10n::text(K::errorDuplicate), std::nullopt},
        {QStringLiteral("INTRO"), L10n::text(K::errorDuplicate), std::nullopt},
        // Its own letter is no clash.
        {QStringLiteral("a"), std::nullopt, QStringLiteral("a")},
        {QStringLiteral("B2"), std::nullopt, QStringLiteral("B2")},
        {QString(100, QLatin1Char('x')), std::nullopt, QString(100, QLatin1Char('x'))},
        {QStringLiteral("   "), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const auto verdict = ExportFolderNameInput::judge(c.typed, groupClash);
        EXPECT_EQ(verdict.error, c.error);
        EXPECT_EQ(verdict.name, c.stored);
        EXPECT_EQ(verdict.stores(), !c.error.has_value());
    }
}

// Spec folders clash with every other stored spec name and every other user
// preset's folder, ignoring case; a row's own name never clashes.
TEST(ExportFolderNameInput, SpecClashes)
{
    const QMap<QString, QString> specs{{QStringLiteral("master"), QStringLiteral("Masters")},
                                       {QStringLiteral("proxy"), QStringLiteral("Proxies")}};
    UserExportPreset preset;
    preset.id = QStringLiteral("kadrel.user.1");
    preset.exportFolderName = QStringLiteral("Social");
    const QList<UserExportPreset> presets{preset};
    using ExportFolderNameInput::clashesWithSpec;
    EXPECT_TRUE(clashesWithSpec(specs, presets, QStringLiteral("audio"), QStringLiteral("masters")));
    EXPECT_TRUE(clashesWithSpec(specs, presets, QStringLiteral("audio"), QStringLiteral("PROXIES")));
    EXPECT_TRUE(clashesWithSpec(specs, presets, QStringLiteral("audio"), QStringLiteral("social")));
    EXPECT_FALSE(clashesWithSpec(specs, presets, QStringLiteral("master"), QStringLiteral("MASTERS")));
    EXPECT_FALSE(clashesWithSpec(specs, presets, preset.id, QStringLiteral("SOCIAL")));
    EXPECT_FALSE(clashesWithSpec(specs, presets, QStringLiteral("audio"), QStringLiteral("Audio")));
}
