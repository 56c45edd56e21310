/*
 * Checks the filter strings built for file dialogs from a list of extensions and an optional
 * display name. Both parts may hold characters that mean something in Qt's filter syntax: a bad
 * extension cancels the filter, while a bad name is cleaned and kept.
 */
#include "Infrastructure/FileDialogService.h"

#include <gtest/gtest.h>

TEST(FileDialogService, FilterListsEachExtensionInBothCases)
{
    struct Case {
        QStringList extensions;
        std::optional<QString> expected;
    };
    // The lower case pattern comes first whatever case was given, and extensions differing only in
    // case share one pair. Dots inside are accepted, a leading one is not. Spaces, wildcards,
    // slashes and parentheses are refused, since a space, for one, would split a pattern in two.
    const Case cases[] = {
        {{QStringLiteral("json")}, QStringLiteral("*.json *.JSON")},
        {{QStringLiteral("json"), QStringLiteral("srt"), QStringLiteral("vtt")},
         QStringLiteral("*.json *.JSON *.srt *.SRT *.vtt *.VTT")},
        {{QStringLiteral("MP4"), QStringLiteral("mov")}, QStringLiteral("*.mp4 *.MP4 *.mov *.MOV")},
        {{QStringLiteral("json"), QStringLiteral("JSON")}, QStringLiteral("*.json *.JSON")},
        {{QStringLiteral("7z")}, QStringLiteral("*.7z *.7Z")},
        {{QStringLiteral("tar.gz")}, QStringLiteral("*.tar.gz *.TAR.GZ")},
        // No extensions: no filter.
        {{}, std::nullopt},
        // One unusable extension drops the whole filter, not just itself.
        {{QStringLiteral("json"), QString()}, std::nullopt},
        {{QStringLiteral("json"), QStringLiteral("s t")}, std::nullopt},
        {{QStringLiteral("json"), QStringLiteral("*")}, std::nullopt},
        {{QStringLiteral("a/b")}, std::nullopt},
        {{QStringLiteral(".json")}, std::nullopt},
        {{QStringLiteral("json);;All (*")}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogService::allowedTypesFilter(c.extensions), c.expected) << c.extensions.join(u',').toStdString();
}

TEST(FileDialogService, NamedFilterKeepsItsNameFromSplittingTheFilter)
{
    const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    const QString patterns = QStringLiteral("*.mp4 *.MP4 *.mov *.MOV *.m4v *.M4V");
    struct Case {
        QString name;
        std::optional<QString> expected;
    };
    // Semicolons, parentheses and control characters are removed without a replacement, so
    // "Videos;;All (*)" becomes "VideosAll *". Runs of spaces shrink to one and the ends are
    // trimmed. The parentheses around the patterns are added afterwards.
    const Case cases[] = {
        {QStringLiteral("Videos"), QStringLiteral("Videos (") + patterns + QLatin1Char(')')},
        {QStringLiteral("视频"), QStringLiteral("视频 (") + patterns + QLatin1Char(')')},
        {QStringLiteral("  Video  files "), QStringLiteral("Video files (") + patterns + QLatin1Char(')')},
        // A name from a user's pack cannot add a filter of its own or end this one early.
        {QStringLiteral("Videos;;All (*)"), QStringLiteral("VideosAll * (") + patterns + QLatin1Char(')')},
        {QStringLiteral("Vi\ndeos\t"), QStringLiteral("Videos (") + patterns + QLatin1Char(')')},
        // Nothing left of the name: the bare patterns.
        {QString(), patterns},
        {QStringLiteral(" ();; "), patterns},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogService::allowedTypesFilter(videos, c.name), c.expected) << c.name.toStdString();
    // An unusable extension still drops the whole filter, name and all.
    EXPECT_EQ(FileDialogService::allowedTypesFilter({QStringLiteral("mp4"), QString()}, QStringLiteral("Videos")),
              std::nullopt);
}
