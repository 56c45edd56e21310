/*
 * Pins how an imported subtitle document is checked before it is accepted: the issues raised,
 * their severity and order, and the changes made to the cues. The helpers build a source with just
 * the fields a test needs and flatten the report into pairs of severity and message, so comparing
 * whole lists also catches an extra issue or a wrong order. Expected messages are looked up
 * through L10nRuntime instead of being written out, so they follow the current language.
 */
#include "Services/Subtitle/SubtitleImportValidator.h"

#include "Localization/L10nKeys/ImportIssue.h"
#include "Localization/L10nRuntime.h"

#include <gtest/gtest.h>

namespace {

namespace Issue = L10nKeys::ImportIssue;
using Severity = SubtitleImportIssue::Severity;

// The default text is not blank, so a cue trips the empty-text check only where a test asks for
// it.
SubtitleCue cue(QString id, qint64 start, qint64 end, QString text = QStringLiteral("t"))
{
    SubtitleCue c;
    c.id = std::move(id);
    c.startMs = start;
    c.endMs = end;
    c.text = std::move(text);
    return c;
}

// No video is set here, and the tests that leave it so expect no mismatch warning.
SubtitleImportSource source(std::vector<SubtitleCue> cues, QStringList warnings = {})
{
    SubtitleImportSource s;
    s.document.cues = std::move(cues);
    s.warnings = std::move(warnings);
    return s;
}

std::vector<std::pair<Severity, QString>> issues(const SubtitleImportPreparation &p)
{
    std::vector<std::pair<Severity, QString>> out;
    for (const auto &i : p.report.issues)
        out.emplace_back(i.severity, i.message);
    return out;
}

QString label(int n)
{
    return L10nRuntime::text(Issue::cuePosition, {n});
}

using Issues = std::vector<std::pair<Severity, QString>>;

} // namespace

TEST(SubtitleImportValidatorTest, EmptyDocumentCannotImport)
{
    const auto p = SubtitleImportValidator::validate(source({}), QStringLiteral("/v/clip.mp4"), std::nullopt);
    EXPECT_EQ(issues(p), (Issues{{Severity::error, L10nRuntime::text(Issue::emptyCues)}}));
    EXPECT_EQ(p.report.cueCount, 0);
    EXPECT_EQ(p.report.timeRange, L10nRuntime::text(Issue::noRange));
    EXPECT_FALSE(p.report.canImport());
}

TEST(SubtitleImportValidatorTest, PerCueChecksInFileOrder)
{
    // The cues walk the limits: a ends where it starts, c is both negative and reversed and so
    // gets two errors, d holds only whitespace, e ends exactly at the video's end and passes, and
    // f runs 1260 ms past it, reported as 1.3.
    const auto p = SubtitleImportValidator::validate(
        source({cue("a", 2000, 2000), cue("b", -100, -50), cue("c", -100, -200), cue("d", 3000, 4000, " \n "),
                cue("e", 5000, 60000), cue("f", 5000, 61260)},
               {QStringLiteral("importer warning")}),
        QStringLiteral("/v/clip.mp4"), 60000);
    // Importer warnings come first, then the cues in file order, then the one about sorting.
    // Labels count positions in the file, so the first cue is still 1 although sorting by start
    // puts the negative ones ahead of it.
    EXPECT_EQ(issues(p), (Issues{
                             {Severity::warning, "importer warning"},
                             {Severity::error, L10nRuntime::text(Issue::endBeforeStart, {label(1), 2000, 2000})},
                             {Severity::error, L10nRuntime::text(Issue::negativeTime, {label(2), -100, -50})},
                             {Severity::error, L10nRuntime::text(Issue::negativeTime, {label(3), -100, -200})},
                             {Severity::error, L10nRuntime::text(Issue::endBeforeStart, {label(3), -200, -100})},
                             {Severity::error, L10nRuntime::text(Issue::emptyText, {label(4)})},
                             {Severity::warning, L10nRuntime::text(Issue::overflow, {label(6), "1.3"})},
                             {Severity::warning, L10nRuntime::text(Issue::unsorted)},
                         }));
    EXPECT_EQ(p.report.errorCount(), 5);
    EXPECT_EQ(p.document.video.durationMs, 60000);
}

TEST(SubtitleImportValidatorTest, SortingIdsAndRange)
{
    const auto sorted = SubtitleImportValidator::validate(
        source({cue("x", 5000, 9000), cue("y", 1000, 1500), cue("z", 3000, 4000)}), QStringLiteral("/v/a.mp4"), {});
    std::vector<qint64> starts;
    for (const auto &c : sorted.document.cues)
        starts.push_back(c.startMs);
    EXPECT_EQ(starts, (std::vector<qint64>{1000, 3000, 5000}));
    EXPECT_EQ(issues(sorted), (Issues{{Severity::warning, L10nRuntime::text(Issue::unsorted)}}));
    EXPECT_EQ(sorted.report.timeRange, QStringLiteral("00:00:01.00 - 00:00:09.00"));

    // Equal starts count as sorted and keep their order, even though p ends after q.
    const auto equal = SubtitleImportValidator::validate(source({cue("p", 1000, 3000), cue("q", 1000, 2000)}),
                                                         QStringLiteral("/v/a.mp4"), {});
    EXPECT_TRUE(equal.report.issues.empty());
    EXPECT_EQ(equal.document.cues[0].id, "p");

    auto ids = [](std::vector<QString> in) {
        std::vector<SubtitleCue> cues;
        for (auto &id : in)
            cues.push_back(cue(id, 0, 1));
        std::vector<QString> out;
        for (const auto &c : SubtitleImportValidator::repairCueIDs(cues).first)
            out.push_back(c.id);
        return out;
    };
    // A missing or repeated id becomes c plus the cue's position in four digits: the second "a" is
    // cue 3 and turns into c0003.
    EXPECT_EQ(ids({"a", "", "a", "c0004"}), (std::vector<QString>{"a", "c0002", "c0003", "c0004"}));
    // Cue 2 would become c0002, which is taken, so an underscore is added.
    EXPECT_EQ(ids({"c0002", ""}), (std::vector<QString>{"c0002", "c0002_"}));
    EXPECT_FALSE(SubtitleImportValidator::repairCueIDs({cue("a", 0, 1)}).second);
}

TEST(SubtitleImportValidatorTest, VideoDurationAndCapabilityWarnings)
{
    auto s = source({cue("a", 0, 1000)});
    s.document.video.path = QStringLiteral("/old/other.mp4");
    s.document.video.durationMs = 10000;
    s.document.capabilities.speaker = true;
    s.document.capabilities.confidence = true;

    // A difference of exactly 1000 ms from the stored 10000 is tolerated; 11001 below is one past
    // it and shows as 1.0.
    const auto near = SubtitleImportValidator::validate(s, QStringLiteral("/v/clip.mp4"), 11000);
    // Both capability flags are set while no cue has a speaker or a confidence, which costs one
    // warning each. The mismatch message names the files without their directories.
    EXPECT_EQ(issues(near), (Issues{{Severity::warning, L10nRuntime::text(Issue::videoMismatch, {"other.mp4", "clip.mp4"})},
                                    {Severity::warning, L10nRuntime::text(Issue::missingSpeaker)},
                                    {Severity::warning, L10nRuntime::text(Issue::missingConfidence)}}));
    EXPECT_TRUE(near.document.capabilities.speaker) << "flags are reported, not changed";
    EXPECT_EQ(near.document.video.path, "/v/clip.mp4");

    const auto far = SubtitleImportValidator::validate(s, QStringLiteral("/v/other.mp4"), 11001);
    EXPECT_EQ(far.report.issues.at(0).message, L10nRuntime::text(Issue::durationMismatch, {"1.0"}));
}
