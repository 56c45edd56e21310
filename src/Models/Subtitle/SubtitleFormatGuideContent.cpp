/*
 * Supplies the fixed content of the subtitle format guide: a table of document fields and a sample
 * document put together line by line. Three texts of the sample vary; the source name and the cue
 * text pass through jsonLiteral, the language does not. The member names are spelled out here a
 * second time, so a change to the document format has to be repeated in both the table and the
 * sample.
 */
#include "Models/Subtitle/SubtitleFormatGuideContent.h"

#include "Localization/L10nKeys/FormatGuide.h"

#include <nlohmann/json.hpp>

namespace SubtitleFormatGuideContent {

// Built on the first call and shared afterwards, so the returned reference stays valid. The notes
// are pointers to keys, which leaves looking up the text to the caller.
const std::array<Field, 7> &fields()
{
    static const std::array<Field, 7> table{{
        {"schema", true, &L10nKeys::FormatGuide::noteSchema},
        {"video", true, &L10nKeys::FormatGuide::noteVideo},
        // Raw, so that the scan for icon names does not take this JSON path for one.
        {R"(capabilities.timing)", true, &L10nKeys::FormatGuide::noteTiming},
        {"cues[].startMs / endMs", true, &L10nKeys::FormatGuide::noteMs},
        {"cues[].text", true, &L10nKeys::FormatGuide::noteText},
        {"cues[].speaker", false, &L10nKeys::FormatGuide::noteSpeaker},
        {"cues[].annotations", false, &L10nKeys::FormatGuide::noteAnnotations},
    }};
    return table;
}

// The outer quotes are part of the result, so callers add none: a/b becomes "a\/b".
QString jsonLiteral(const QString &text)
{
    try {
        const std::string encoded = nlohmann::json(text.toStdString()).dump();
        // Inside an encoded string a slash can only be the character itself.
        QString result = QString::fromStdString(encoded);
        // This has to follow dump, which would escape a backslash put in earlier a second time.
        result.replace(QLatin1Char('/'), QStringLiteral("\\/"));
        return result;
    } catch (const nlohmann::json::exception &) {
        // dump throws for text that is not valid UTF-8. An empty JSON string keeps the sample
        // parseable.
        return QStringLiteral("\"\"");
    }
}

QString exampleJSON(const QString &language, const QString &sourceName, const QString &cueText)
{
    const QStringList lines{
        QStringLiteral("{"),
        QStringLiteral("  \"schema\": \"kadrel.subtitle/1\","),
        QStringLiteral("  \"video\": {"),
        // A Linux home in place of the macOS one of the original text.
        QStringLiteral("    \"path\": \"/home/me/demo.mp4\","),
        QStringLiteral("    \"durationMs\": 183420"),
        QStringLiteral("  },"),
        QStringLiteral("  \"language\": \"") + language + QStringLiteral("\","),
        QStringLiteral("  \"source\": {"),
        QStringLiteral("    \"kind\": \"manual\","),
        QStringLiteral("    \"displayName\": ") + jsonLiteral(sourceName) + QStringLiteral(","),
        QStringLiteral("    \"createdAt\": \"2026-11-06T10:20:00Z\""),
        QStringLiteral("  },"),
        QStringLiteral("  \"capabilities\": {"),
        QStringLiteral("    \"timing\": \"cue\","),
        QStringLiteral("    \"speaker\": false,"),
        QStringLiteral("    \"emotion\": false,"),
        QStringLiteral("    \"gender\": false,"),
        QStringLiteral("    \"volume\": false,"),
        QStringLiteral("    \"confidence\": false"),
        QStringLiteral("  },"),
        QStringLiteral("  \"cues\": ["),
        QStringLiteral("    {"),
        QStringLiteral("      \"id\": \"c0001\","),
        QStringLiteral("      \"startMs\": 1240,"),
        QStringLiteral("      \"endMs\": 3860,"),
        QStringLiteral("      \"text\": ") + jsonLiteral(cueText),
        QStringLiteral("    }"),
        QStringLiteral("  ]"),
        QStringLiteral("}"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace SubtitleFormatGuideContent
