/*
 * Builds the texts that name a source track and tell what it is converted to. The outcomes of a
 * stream selection are numbered per kind first and filtered afterwards, so a number refers to the
 * track's place in the source and not among the converted ones.
 */
#include "Services/Export/ExportTrackTexts.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Preflight.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace ExportTrackTexts {

QString trackName(const SourceStream &stream, int number)
{
    // Data and other streams keep this first choice.
    const L10nKey *key = &L10nKeys::Preflight::trackData;
    switch (stream.kind) {
    case SourceStream::Kind::video: key = &L10nKeys::Preflight::trackVideo; break;
    case SourceStream::Kind::audio: key = &L10nKeys::Preflight::trackAudio; break;
    case SourceStream::Kind::subtitle: key = &L10nKeys::Preflight::trackSubtitle; break;
    case SourceStream::Kind::attachment: key = &L10nKeys::Preflight::trackAttachment; break;
    case SourceStream::Kind::data:
    case SourceStream::Kind::other: break;
    }
    // Empty parts are left out: pcm_u8, eng and the title Main give (pcm_u8, eng, “Main”), and
    // with no parts there are no brackets.
    QStringList details;
    for (const QString &detail : {stream.codecName, stream.language, stream.fileName}) {
        if (!detail.isEmpty())
            details.append(detail);
    }
    if (!stream.title.isEmpty())
        details.append(QStringLiteral("\u201C%1\u201D").arg(stream.title));
    const QString name = L10n::text(*key, {QString::number(number)});
    return details.isEmpty() ? name : name + QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString trackName(const SourceStream &stream, const QList<SourceStream> &streams)
{
    int number = 0;
    for (const SourceStream &other : streams) {
        // Counted before the index is compared, so the stream includes itself. In video 0, audio
        // 1, audio 2, the stream with index 2 is number 2.
        if (other.kind == stream.kind)
            ++number;
        if (other.index == stream.index)
            break;
    }
    // A stream missing from a list without its kind would give 0; numbers start at 1.
    return trackName(stream, std::max(number, 1));
}

QString codecTitle(const QString &codec)
{
    if (codec == QLatin1String("alac"))
        return QStringLiteral("ALAC");
    if (codec == QLatin1String("aac"))
        return QStringLiteral("AAC 320k");
    return codec;
}

namespace {

// Each outcome's number among the source's tracks of its kind, from 1.
QList<int> numbers(const ExportStreamSelection::Selection &selection)
{
    QHash<int, int> counts;
    QList<int> out;
    out.reserve(selection.outcomes.size());
    // A kind not seen yet starts at 0 in the hash: video, audio, audio, subtitle become 1, 1, 2,
    // 1.
    for (const ExportStreamSelection::Outcome &outcome : selection.outcomes)
        out.append(++counts[int(outcome.stream.kind)]);
    return out;
}

} // namespace

QList<Conversion> conversions(const ExportStreamSelection::Selection &selection)
{
    const QList<int> numbered = numbers(selection);
    QList<Conversion> out;
    for (qsizetype i = 0; i < selection.outcomes.size(); ++i) {
        const ExportStreamSelection::Outcome &outcome = selection.outcomes.at(i);
        if (outcome.fate == ExportStreamSelection::Fate::converted)
            out.append({trackName(outcome.stream, numbered.at(i)), codecTitle(outcome.target)});
    }
    return out;
}

std::optional<QString> unwritableTrack(const ExportStreamSelection::Selection &selection)
{
    if (!selection.unwritable)
        return std::nullopt;
    // The outcomes serve as the stream list in which the track's number is counted.
    QList<SourceStream> streams;
    for (const ExportStreamSelection::Outcome &outcome : selection.outcomes)
        streams.append(outcome.stream);
    return trackName(*selection.unwritable, streams);
}

} // namespace ExportTrackTexts
