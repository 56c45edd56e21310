/*
 * Prepares an imported document for the open video and collects everything worth telling the user
 * as issues. The order of steps matters: the document's video reference is compared before it is
 * replaced, cues are checked in file order, then sorted, then given unique ids, and the report is
 * drawn from the result. Errors do not stop the work; a document with errors is still returned,
 * and the caller has to ask the report's canImport().
 */
#include "Services/Subtitle/SubtitleImportValidator.h"

#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/ImportIssue.h"
#include "Localization/L10nRuntime.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace SubtitleImportValidator {

namespace {

namespace Issue = L10nKeys::ImportIssue;
using Severity = SubtitleImportIssue::Severity;

QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Tests only that the key is present; its value is not looked at.
bool hasAnnotation(const SubtitleCue &cue, const char *key)
{
    return cue.annotations && cue.annotations->count(QString::fromLatin1(key));
}

} // namespace

std::pair<std::vector<SubtitleCue>, bool> repairCueIDs(std::vector<SubtitleCue> cues)
{
    QSet<QString> taken;
    taken.reserve(qsizetype(cues.size()));
    bool repaired = false;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        SubtitleCue &cue = cues[i];
        // The first cue with an id keeps it; an empty or repeated one is replaced by the id of its
        // position. With "x", "x" the second becomes positionalId(2), with "_" appended for as
        // long as an earlier cue holds that id. A later cue that owned the new id counts as the
        // duplicate when its turn comes.
        if (cue.id.isEmpty() || taken.contains(cue.id)) {
            QString id = SubtitleCue::positionalId(qint64(i) + 1);
            while (taken.contains(id))
                id += QLatin1Char('_');
            cue.id = id;
            repaired = true;
        }
        taken.insert(cue.id);
    }
    return {std::move(cues), repaired};
}

SubtitleImportPreparation validate(const SubtitleImportSource &source, const QString &videoPath,
                                   std::optional<qint64> durationMs)
{
    SubtitleDocument doc = source.document;
    std::vector<SubtitleImportIssue> issues;
    const auto add = [&issues](Severity severity, QString message) {
        SubtitleImportIssue issue;
        issue.severity = severity;
        issue.message = std::move(message);
        issues.push_back(std::move(issue));
    };
    // The reader's own warnings come first, ahead of those found here.
    for (const QString &warning : source.warnings)
        add(Severity::warning, warning);

    if (!doc.video.path.isEmpty()) {
        // Only file names are compared, so a video moved to another folder raises no warning.
        const QString documentName = fileName(doc.video.path);
        const QString currentName = fileName(videoPath);
        if (!documentName.isEmpty() && documentName != currentName)
            add(Severity::warning, L10nRuntime::text(Issue::videoMismatch, {documentName, currentName}));
    }
    if (doc.video.durationMs && durationMs) {
        const qint64 difference = std::llabs(*doc.video.durationMs - *durationMs);
        // A difference of exactly 1000 ms passes silently; 1500 ms is reported as "1.5". Nothing
        // is compared unless both durations are known.
        if (difference > 1000)
            add(Severity::warning, L10nRuntime::text(Issue::durationMismatch, {oneDecimal(double(difference) / 1000.0)}));
    }
    // Must follow the two comparisons above, which need the reference the file came with.
    doc.video = SubtitleVideoRef::ofFile(videoPath, durationMs);

    if (doc.cues.empty()) {
        add(Severity::error, L10nRuntime::text(Issue::emptyCues));
    } else {
        // Runs before sorting, so the positions in the messages, counted from 1, match the order
        // in the file. One cue can raise several issues: times -5 to -10 are both negative and
        // reversed.
        for (std::size_t i = 0; i < doc.cues.size(); ++i) {
            const SubtitleCue &cue = doc.cues[i];
            const auto label = [&] { return L10nRuntime::text(Issue::cuePosition, {qint64(i) + 1}); };
            if (cue.startMs < 0 || cue.endMs < 0)
                add(Severity::error, L10nRuntime::text(Issue::negativeTime, {label(), cue.startMs, cue.endMs}));
            // Equal times count too: a cue of zero length is an error.
            if (cue.startMs >= cue.endMs)
                add(Severity::error, L10nRuntime::text(Issue::endBeforeStart, {label(), cue.endMs, cue.startMs}));
            if (cue.text.trimmed().isEmpty())
                add(Severity::error, L10nRuntime::text(Issue::emptyText, {label()}));
            // Running past the video's end is only a warning, and the cue keeps its times.
            if (durationMs && cue.endMs > *durationMs)
                add(Severity::warning, L10nRuntime::text(Issue::overflow, {label(), oneDecimal(double(cue.endMs - *durationMs) / 1000.0)}));
        }
    }

    // Finds the first cue that starts before its predecessor; equal starts are no inversion.
    // Without one, neither the sort nor the warning is needed.
    const auto inversion = std::adjacent_find(doc.cues.begin(), doc.cues.end(), [](const SubtitleCue &a, const SubtitleCue &b) {
        return b.startMs < a.startMs;
    });
    if (inversion != doc.cues.end()) {
        // A stable sort keeps cues with the same start in their file order.
        std::stable_sort(doc.cues.begin(), doc.cues.end(),
                         [](const SubtitleCue &a, const SubtitleCue &b) { return a.startMs < b.startMs; });
        add(Severity::warning, L10nRuntime::text(Issue::unsorted));
    }

    // Done after sorting, so that replacement ids follow the final positions. The cues are moved
    // out and put back on the next line.
    auto [cues, repaired] = repairCueIDs(std::move(doc.cues));
    doc.cues = std::move(cues);
    if (repaired)
        add(Severity::warning, L10nRuntime::text(Issue::repairedIDs));

    // A capability the document declares but no cue bears out gives a warning; one cue with the
    // value is enough. The declared flags are not changed. With no cues, each declared capability
    // checked here warns as well.
    const auto anyCue = [&doc](auto predicate) { return std::any_of(doc.cues.begin(), doc.cues.end(), predicate); };
    const SubtitleCapabilities &caps = doc.capabilities;
    if (caps.speaker && !anyCue([](const SubtitleCue &c) { return c.speaker.has_value(); }))
        add(Severity::warning, L10nRuntime::text(Issue::missingSpeaker));
    if (caps.emotion && !anyCue([](const SubtitleCue &c) { return hasAnnotation(c, "emotion"); }))
        add(Severity::warning, L10nRuntime::text(Issue::missingEmotion));
    if (caps.gender && !anyCue([](const SubtitleCue &c) { return hasAnnotation(c, "gender"); }))
        add(Severity::warning, L10nRuntime::text(Issue::missingGender));
    if (caps.volume && !anyCue([](const SubtitleCue &c) { return hasAnnotation(c, "volume"); }))
        add(Severity::warning, L10nRuntime::text(Issue::missingVolume));
    if (caps.confidence && !anyCue([](const SubtitleCue &c) { return c.confidence.has_value(); }))
        add(Severity::warning, L10nRuntime::text(Issue::missingConfidence));

    SubtitleImportReport report;
    report.format = source.format;
    report.cueCount = int(doc.cues.size());
    // Goes from the start of the first cue to the end of the last in sorted order, converted from
    // milliseconds to seconds. front() and back() need at least one cue, hence the separate text
    // for none.
    report.timeRange = doc.cues.empty()
                           ? L10nRuntime::text(Issue::noRange)
                           : TimeUtils::formatTime(double(doc.cues.front().startMs) / 1000.0) + QStringLiteral(" - ")
                                 + TimeUtils::formatTime(double(doc.cues.back().endMs) / 1000.0);
    report.capabilities = doc.capabilities;
    // The list is moved away here, and add() refers to it, so later issues would not reach the
    // report.
    report.issues = std::move(issues);
    return SubtitleImportPreparation{std::move(doc), std::move(report)};
}

} // namespace SubtitleImportValidator
