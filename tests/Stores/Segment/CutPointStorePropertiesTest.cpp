/*
 * Exercises a CutPointStore through its public calls for segment names, groups, exported flags,
 * discard and export marks, statistics and stored preset marks. A test sets up segments with
 * build() or by loading a project file, moves player.time to choose the current segment, calls the
 * store and reads the result back from segments(). Two counters tell how far a change went:
 * historyCount() shows whether it became a history step, and hasPendingSave() whether it is due to
 * be written. Delayed writes need clock->advance() followed by settle() before the repository's
 * writes can be counted.
 */
#include "support/CutPointStoreFixture.h"

#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nRuntime.h"

#include <nlohmann/json.hpp>

using Kind = CutPointStore::SegmentMarkOutcome::Kind;

class CutPointStoreProperties : public CutPointStoreTestBase
{
protected:
    // Goes through a real file and load() because the prefix is part of the stored project. The
    // assertion ends just this helper when the load fails; the calling test carries on.
    void loadWithPrefix(const std::string &prefix, int segmentCount)
    {
        QList<double> cuts;
        nlohmann::json segments = nlohmann::json::array();
        for (int i = 0; i < segmentCount; ++i) {
            // One cut fewer than segments, so the lists match and need no repair. For 1000
            // segments the cuts run from 0.05 to 49.95.
            if (i > 0)
                cuts.append(i * 0.05);
            segments.push_back(segmentJson(i));
        }
        writeProject(projectJson(cuts, segments, prefix));
        ASSERT_EQ(load(), ProjectLoadResult::loaded());
    }

    // Settings with nothing but type, preset and layout version filled in. Version 2 is the
    // default; tests that need a mark in the older layout pass 1.
    static SegmentExportSettings mark(ExportType type, std::optional<QString> presetId = std::nullopt, qint64 version = 2)
    {
        SegmentExportSettings s;
        s.type = type;
        s.presetId = presetId;
        s.paramVersion = version;
        return s;
    }

    // Reaches the store only in tests that attach it. Defaults and codecs are changed after
    // attaching, and the store is expected to see the new values at its next call.
    FakePresets presets;
    FakeExportPresetSource source;
};

TEST_F(CutPointStoreProperties, DefaultNames)
{
    // With no project loaded the prefix is localized text, so the expectation asks the same
    // runtime instead of spelling out a word.
    EXPECT_EQ(store->segmentDisplayName(0), L10nRuntime::text(L10nKeys::Segment::defaultPrefix) + "-001");
    loadWithPrefix("Clip", 1000);
    // The number is the index plus one, padded to at least three digits: 9 gives 010, while 999
    // gives 1000 and is not cut. An index of -1 still yields a name, with 000.
    EXPECT_EQ(store->segmentDisplayName(0), QStringLiteral("Clip-001"));
    EXPECT_EQ(store->segmentDisplayName(9), QStringLiteral("Clip-010"));
    EXPECT_EQ(store->segmentDisplayName(999), QStringLiteral("Clip-1000"));
    EXPECT_EQ(store->segmentDisplayName(-1), QStringLiteral("Clip-000"));
}

TEST_F(CutPointStoreProperties, Renaming)
{
    loadWithPrefix("Clip", 4);
    store->setSegmentName(2, QStringLiteral("  Intro\t"));
    EXPECT_EQ(store->segments()[2].name, QStringLiteral("Intro"));
    // Taken after the first rename, so the repeat below has to leave it unchanged.
    const int history = store->historyCount();
    store->setSegmentName(2, QStringLiteral("Intro"));
    EXPECT_EQ(store->historyCount(), history) << "same name: no step";
    store->setSegmentName(2, QStringLiteral("Line\n"));
    EXPECT_EQ(store->segments()[2].name, QStringLiteral("Line\n")) << "line breaks are not trimmed";
    // Trimming leaves nothing of the blanks, and an empty name clears the stored one.
    store->setSegmentName(2, QStringLiteral("   "));
    EXPECT_FALSE(store->segments()[2].name);
    // A real name goes in first; otherwise the missing name below could simply be left over from
    // the blank rename. Clip-003 is the default for index 2.
    store->setSegmentName(2, QStringLiteral("Intro"));
    store->setSegmentName(2, QStringLiteral("Clip-003"));
    EXPECT_FALSE(store->segments()[2].name) << "the default name is not stored";
    // Four segments have indices 0 to 3, so neither call has a target; the point is that both
    // return normally.
    store->setSegmentName(7, QStringLiteral("x"));
    store->setSegmentName(-1, QStringLiteral("x"));
}

TEST_F(CutPointStoreProperties, Groups)
{
    // Input and expected stored group. One letter from A to Z is kept in upper case; two letters,
    // a digit, an accented letter, an empty string and no value each clear the group.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {QStringLiteral("q"), QStringLiteral("Q")}, {QStringLiteral("B"), QStringLiteral("B")},
        {QStringLiteral("AB"), std::nullopt},       {QStringLiteral("1"), std::nullopt},
        {QString::fromUtf8("é"), std::nullopt},     {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[input, stored] : cases) {
        // Starting from Z proves that a rejected input removes the old group rather than leaving
        // it in place.
        store->setSegmentGroup(0, QStringLiteral("Z"));
        store->setSegmentGroup(0, input);
        EXPECT_EQ(store->segments()[0].groupId, stored) << input.value_or("none").toStdString();
    }
}

TEST_F(CutPointStoreProperties, ExportedFlagsIgnoreBadIndices)
{
    // A fresh store has a single segment, so 1 is the first index past the end. Neither bad index
    // may schedule a write.
    store->markVideoExported(1);
    store->markAudioExported(-1);
    EXPECT_FALSE(store->hasPendingSave());
    store->markVideoExported(0);
    EXPECT_TRUE(store->segments()[0].videoExported);
    EXPECT_TRUE(store->hasPendingSave());
}

TEST_F(CutPointStoreProperties, DefaultExportMarkToggles)
{
    build({10});
    // Inside segment 0, which ends at the cut at 10. No preset source is attached here, and the
    // default mark is then master.
    player.time = 5;
    const int history = store->historyCount();
    const auto first = store->toggleCurrentSegmentDefaultExport();
    EXPECT_EQ(first.kind, Kind::toast);
    ASSERT_TRUE(store->segments()[0].exportSettings);
    EXPECT_EQ(store->segments()[0].exportSettings->type, ExportType::master);
    const auto second = store->toggleCurrentSegmentDefaultExport();
    EXPECT_EQ(second.kind, Kind::toast);
    // Setting and removing the mark both answer with a toast, so the text is what tells them
    // apart.
    EXPECT_NE(second.text, first.text);
    EXPECT_FALSE(store->segments()[0].exportSettings);
    // Setting and removing are one history step each.
    EXPECT_EQ(store->historyCount(), history + 2);

    // A discarded segment refuses the export mark and stays unmarked. The playhead is still in the
    // first segment, so the calls for the previous one find none.
    store->toggleDiscardSegment(0);
    EXPECT_EQ(store->toggleCurrentSegmentDefaultExport().kind, Kind::discardedSegment);
    EXPECT_FALSE(store->segments()[0].exportSettings);
    EXPECT_EQ(store->togglePreviousSegmentDiscarded().kind, Kind::noPreviousSegment);
    EXPECT_EQ(store->togglePreviousSegmentDefaultExport().kind, Kind::noPreviousSegment);
}

TEST_F(CutPointStoreProperties, DefaultExportTargets)
{
    store->attachExportPresetSource(&source);
    store->attachPresetStore(&presets);
    build({10});
    // Past the cut at 10, so the toggles below act on segment 1.
    player.time = 15;

    // A deleted default user preset and no built-in default: master.
    presets.defaultUserId = QStringLiteral("kadrel.user.gone");
    store->toggleCurrentSegmentDefaultExport();
    EXPECT_EQ(store->segments()[1].exportSettings->type, ExportType::master);

    // A mark of preset A is replaced by the default B.
    presets.presets.insert("kadrel.user.a", {"kadrel.user.a", "A"});
    presets.presets.insert("kadrel.user.b", {"kadrel.user.b", "B"});
    store->setSegmentExportSettings(1, mark(ExportType::userPreset, QStringLiteral("kadrel.user.a")));
    presets.defaultUserId = QStringLiteral("kadrel.user.b");
    // The toggle removes a mark only when it matches the current default. A differs from B, so
    // this call replaces it.
    const auto outcome = store->toggleCurrentSegmentDefaultExport();
    EXPECT_EQ(outcome.kind, Kind::toast);
    EXPECT_EQ(store->segments()[1].exportSettings->presetId, QStringLiteral("kadrel.user.b"));

    // A built-in default.
    presets.defaultUserId.reset();
    presets.defaultBuiltInId = QStringLiteral("kadrel.builtin.p02");
    // The mark still holds B, so the first toggle switches it to the built-in preset; the second
    // finds the default already set and removes it.
    store->toggleCurrentSegmentDefaultExport();
    EXPECT_EQ(store->segments()[1].exportSettings->type, ExportType::builtinPreset);
    store->toggleCurrentSegmentDefaultExport();
    EXPECT_FALSE(store->segments()[1].exportSettings);

    // The builder gives nothing.
    presets.defaultBuiltInId.reset();
    // With both defaults reset the choice falls back to master, which the source now refuses. The
    // segment must be unmarked at this point, or the toggle would not show that nothing was added.
    source.failMaster = true;
    EXPECT_EQ(store->toggleCurrentSegmentDefaultExport().kind, Kind::noCurrentSegment);
    EXPECT_FALSE(store->segments()[1].exportSettings);
}

TEST_F(CutPointStoreProperties, DiscardMarkActsOnTheSegmentEndingAtARestingCut)
{
    build({10, 20});
    // By time alone 20.05 lies in segment 2, but that close to the cut at 20 the playhead counts
    // as resting on it, and the segment ending there, index 1, is meant.
    player.time = 20.05;
    const auto outcome = store->toggleCurrentSegmentDiscarded();
    EXPECT_EQ(outcome.kind, Kind::toast);
    EXPECT_TRUE(store->segments()[1].isDiscarded);
    const auto back = store->toggleCurrentSegmentDiscarded();
    EXPECT_NE(back.text, outcome.text);
    EXPECT_FALSE(store->segments()[1].isDiscarded);
}

TEST_F(CutPointStoreProperties, StatisticsRowsInOrder)
{
    store->attachExportPresetSource(&source);
    store->attachPresetStore(&presets);
    presets.presets.insert("kadrel.user.p", {"kadrel.user.p", "P"});
    // Five cuts make six segments. 0 and 5 get discarded, 2 is marked master, 4 has a user preset,
    // and 1 and 3 stay unmarked, which gives four rows in that order.
    build({10, 20, 30, 40, 50});
    store->toggleDiscardSegment(0);
    store->setSegmentExportSettings(2, mark(ExportType::master));
    store->setSegmentExportSettings(4, mark(ExportType::userPreset, QStringLiteral("kadrel.user.p")));
    store->toggleDiscardSegment(5);

    const QList<SegmentStatusStatistic> rows = store->segmentStatusStatistics();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].isDiscarded);
    EXPECT_EQ(rows[0].count, 2);
    // Segment 0 runs from 0 to 10 and segment 5 from 50 to the end at 100.
    EXPECT_EQ(rows[0].duration, 10 + 50);
    EXPECT_EQ(rows[1].exportType, ExportType::master);
    EXPECT_EQ(rows[2].exportType, ExportType::userPreset);
    EXPECT_EQ(rows[2].presetID, QStringLiteral("kadrel.user.p"));
    EXPECT_FALSE(rows[2].isLostPreset);
    EXPECT_FALSE(rows[3].exportType);
    EXPECT_EQ(rows[3].count, 2);

    // A deleted preset forms its own lost row; layout 1 custom marks are lost, layout 2 not.
    store->setSegmentExportSettings(1, mark(ExportType::userPreset, QStringLiteral("kadrel.user.gone")));
    store->setSegmentExportSettings(3, mark(ExportType::custom, std::nullopt, 1));
    QList<SegmentStatusStatistic> more = store->segmentStatusStatistics();
    // Captures the list by reference, so after the reassignment further down the same lambda
    // counts the new rows.
    auto find = [&](ExportType type, bool lost) {
        return std::count_if(more.begin(), more.end(), [&](const SegmentStatusStatistic &r) {
            return r.exportType == type && r.isLostPreset == lost;
        });
    };
    EXPECT_EQ(find(ExportType::userPreset, true), 1);
    EXPECT_EQ(find(ExportType::custom, true), 1);
    store->setSegmentExportSettings(3, mark(ExportType::custom, std::nullopt, 2));
    more = store->segmentStatusStatistics();
    EXPECT_EQ(find(ExportType::custom, false), 1);
}

TEST_F(CutPointStoreProperties, Utilization)
{
    // The video is 100 long. Dropping 25 to 75 leaves 25 + 25 = 50, and the rate is a percentage:
    // 50, not 0.5.
    build({25, 75});
    store->toggleDiscardSegment(1);
    EXPECT_DOUBLE_EQ(store->totalAvailableDuration(), 50);
    EXPECT_DOUBLE_EQ(store->utilizationRate(), 50);
}

TEST_F(CutPointStoreProperties, SettingMarks)
{
    const int history = store->historyCount();
    // Clearing a mark that is not set and marking an index past the end must both leave no history
    // step and no pending save.
    store->setSegmentExportSettings(0, std::nullopt);
    store->setSegmentExportSettings(5, mark(ExportType::master));
    EXPECT_EQ(store->historyCount(), history);
    EXPECT_FALSE(store->hasPendingSave());
    store->setSegmentExportSettings(0, mark(ExportType::master));
    // An equal mark is no change, so the pair adds one step.
    store->setSegmentExportSettings(0, mark(ExportType::master));
    EXPECT_EQ(store->historyCount(), history + 1);
}

TEST_F(CutPointStoreProperties, RefreshFollowsTheUserPreset)
{
    store->attachPresetStore(&presets);
    presets.presets.insert("kadrel.user.p", {"kadrel.user.p", "P"});
    presets.presets.insert("kadrel.user.q", {"kadrel.user.q", "Q"});
    build({10});
    // Built from the preset itself before its codec changes, so the refresh has a real difference
    // to pick up.
    SegmentExportSettings withSnapshot = *presets.userPresetToSegmentExportSettings("kadrel.user.p", std::nullopt, false);
    ResolvedExportSnapshots snapshots;
    snapshots.isComplete = true;
    snapshots.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    withSnapshot.resolvedSnapshots = snapshots;
    store->setSegmentExportSettings(0, withSnapshot);
    store->setSegmentExportSettings(1, mark(ExportType::userPreset, QStringLiteral("kadrel.user.gone")));
    const auto lostBefore = store->segments()[1].exportSettings;
    // Read after both marks are set, because a refresh must not add a history step of its own.
    const int history = store->historyCount();

    presets.codecs.insert("kadrel.user.p", ExportCodec::av1);
    store->refreshTemplateExportSettings();
    const SegmentExportSettings &s = *store->segments()[0].exportSettings;
    EXPECT_EQ(s.codec, ExportCodec::av1);
    // The refresh takes the codec from the preset but keeps the snapshots already resolved. The
    // mark whose preset is gone stays exactly as it was.
    EXPECT_EQ(s.resolvedSnapshots, snapshots);
    EXPECT_EQ(s.paramVersion, 2);
    EXPECT_EQ(store->segments()[1].exportSettings, lostBefore);
    EXPECT_EQ(store->historyCount(), history);
}

TEST_F(CutPointStoreProperties, PreparedSnapshotsAreWrittenBack)
{
    build({10});
    // Layout 1 on purpose: the write-back has to raise it to 2 along with the snapshots.
    store->setSegmentExportSettings(0, mark(ExportType::master, std::nullopt, 1));
    ResolvedExportSnapshots snapshots;
    snapshots.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    SegmentExportSettings resolved = mark(ExportType::master);
    resolved.resolvedSnapshots = snapshots;
    // Lets the save caused by build() and the mark finish first, so the one extra write counted
    // later belongs to the write-back alone.
    clock->advance(5000);
    settle();
    const int writes = int(repository->writes.size());

    // The out-of-range and the unmarked index come before the valid one, which shows that they are
    // skipped and do not stop the rest.
    store->applyPreparedExportSettings({{7, resolved}, {1, resolved}, {0, resolved}});
    EXPECT_EQ(store->segments()[0].exportSettings->resolvedSnapshots, snapshots);
    EXPECT_EQ(store->segments()[0].exportSettings->paramVersion, 2);
    EXPECT_FALSE(store->segments()[1].exportSettings) << "unmarked segments are skipped";
    EXPECT_TRUE(store->hasPendingSave());
    clock->advance(5000);
    settle();
    EXPECT_EQ(repository->writes.size(), writes + 1);

    store->applyPreparedExportSettings({{0, resolved}});
    EXPECT_FALSE(store->hasPendingSave()) << "equal snapshots change nothing";
}

TEST_F(CutPointStoreProperties, UnknownPresetsAreReconciledAfterLoad)
{
    // Both are attached before the load, since the file gives just an id and the preset's kind and
    // name have to come from them.
    store->attachExportPresetSource(&source);
    store->attachPresetStore(&presets);
    presets.presets.insert("kadrel.user.p", {"kadrel.user.p", "My preset"});
    nlohmann::json segments = nlohmann::json::array({segmentJson(0), segmentJson(1), segmentJson(2)});
    // The preset id sits in the type field. A known user id becomes a userPreset mark with its
    // name filled in, the built-in id becomes builtinPreset, and an id nobody knows stays
    // unknownPreset.
    segments[0]["exportSettings"] = {{"type", "kadrel.user.p"}, {"paramVersion", 2}};
    segments[1]["exportSettings"] = {{"type", "kadrel.builtin.p01"}, {"paramVersion", 2}};
    segments[2]["exportSettings"] = {{"type", "kadrel.user.nobody"}, {"paramVersion", 2}};
    writeProject(projectJson({10, 20}, segments));
    ASSERT_EQ(load(), ProjectLoadResult::loaded());
    const auto &s = store->segments();
    EXPECT_EQ(s[0].exportSettings->type, ExportType::userPreset);
    EXPECT_EQ(s[0].exportSettings->presetNameSnapshot, QStringLiteral("My preset"));
    EXPECT_FALSE(s[0].exportSettings->unrecognizedPresetId);
    EXPECT_EQ(s[1].exportSettings->type, ExportType::builtinPreset);
    EXPECT_EQ(s[1].exportSettings->presetId, QStringLiteral("kadrel.builtin.p01"));
    EXPECT_EQ(s[2].exportSettings->type, ExportType::unknownPreset);
    // The load itself leaves a save pending, so the reconciled marks reach the file without an
    // edit.
    EXPECT_TRUE(store->hasPendingSave());
}
