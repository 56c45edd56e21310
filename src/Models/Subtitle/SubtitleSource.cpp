/*
 * Maps each kind to its text and back, the way back comparing with the way there, so each text is
 * spelled once.
 */
#include "Models/Subtitle/SubtitleSource.h"

QString SubtitleSource::kindText(Kind kind)
{
    switch (kind) {
    case Kind::recognizer: return QStringLiteral("recognizer");
    case Kind::importFile: return QStringLiteral("import");
    case Kind::manual: return QStringLiteral("manual");
    }
    return QStringLiteral("import");
}

std::optional<SubtitleSource::Kind> SubtitleSource::kindFromText(const QString &text)
{
    // A kind missing from this list is never recognised.
    for (Kind kind : {Kind::recognizer, Kind::importFile, Kind::manual})
        if (kindText(kind) == text)
            return kind;
    return std::nullopt;
}
