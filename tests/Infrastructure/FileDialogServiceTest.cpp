#include "Infrastructure/FileDialogService.h"

#include <gtest/gtest.h>

TEST(FileDialogService, FilterListsEachExtensionInBothCases)
{
    struct Case {
        QStringList extensions;
        std::optional<QString> expected;
    };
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
