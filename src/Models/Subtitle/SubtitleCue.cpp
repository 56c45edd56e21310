/*
 * Pads cue numbers with zeros, never truncating: 12 gives "c0012".
 */
#include "Models/Subtitle/SubtitleCue.h"

QString SubtitleCue::positionalId(qint64 position)
{
    return QStringLiteral("c%1").arg(position, 4, 10, QLatin1Char('0'));
}
