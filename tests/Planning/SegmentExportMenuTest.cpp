/*
 * Checks how the export menu is built from the current choice, the user's presets and the hidden
 * built-in ones, and how a picked entry becomes settings. The first test reduces the entry list to
 * its kinds and its marks, then compares those with lists partly derived from the catalogue. The
 * second goes the other way and passes hand-made entries to settingsFor, which may yield no
 * settings.
 */
#include "Planning/ExportTestSources.h"

#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/SegmentExportMenu.h"

#include <gtest/gtest.h>

using namespace ExportTestSources;
using Entry = SegmentExportMenu::Entry;
using Kind = Entry::Kind;

namespace {

UserExportPreset userPreset(const char *id, const char *name)
{
    UserExportPreset p;
    p.id = id;
    p.name = name;
    return p;
}

// Without an id the settings name no preset, which the audio, custom and unknown-preset cases use.
SegmentExportSettings chosen(ExportType type, std::optional<QString> id = std::nullopt)
{
    auto s = ofType(type);
    s.presetId = std::move(id);
    return s;
}

// The kinds in order, and which choices are marked.
QList<Kind> kinds(const QList<Entry> &entries)
{
    QList<Kind> result;
    for (const Entry &e : entries)
        result.append(e.kind);
    return result;
}

// An entry without an id is reported by the number of its kind, so that a marked master or custom
// row still shows up in the result.
QStringList marked(const QList<Entry> &entries)
{
    QStringList result;
    for (const Entry &e : entries) {
        if (e.isSelected)
            result.append(e.id.isEmpty() ? QString::number(int(e.kind)) : e.id);
    }
    return result;
}

} // namespace

TEST(SegmentExportMenuTest, SectionsAndMarks)
{
    const QList<UserExportPreset> presets{userPreset("kadrel.user.a", "Web"), userPreset("kadrel.user.b", "Phone")};
    const QSet<QString> hidden{"kadrel.builtin.p02"};

    const auto none = SegmentExportMenu::entries(std::nullopt, presets, hidden, true);
    // Every built-in preset but the hidden one, in the catalogue's order.
    const QStringList ids = ExportPresetCatalog::presetIDs();
    // The fixed part comes first: master and custom, then the user section with one row per
    // preset, then the heading of the built-in section.
    QList<Kind> expectedKinds{Kind::master, Kind::custom,     Kind::divider, Kind::heading,
                              Kind::userPreset, Kind::userPreset, Kind::divider, Kind::heading};
    QStringList shownBuiltIns;
    for (const QString &id : ids) {
        if (!hidden.contains(id)) {
            expectedKinds.append(Kind::builtInPreset);
            shownBuiltIns.append(id);
        }
    }
    expectedKinds += {Kind::divider, Kind::audio, Kind::divider, Kind::presetManager};
    EXPECT_EQ(kinds(none), expectedKinds);
    QStringList listedBuiltIns;
    for (const Entry &e : none) {
        if (e.kind == Kind::builtInPreset)
            listedBuiltIns.append(e.id);
    }
    EXPECT_EQ(listedBuiltIns, shownBuiltIns);
    // No current choice counts as master, so that row alone is marked.
    EXPECT_EQ(marked(none), QStringList{QString::number(int(Kind::master))});

    // No user presets: no heading for them; every built-in hidden keeps its heading; no manager without a way to open it.
    const QSet<QString> allHidden(ids.begin(), ids.end());
    EXPECT_EQ(kinds(SegmentExportMenu::entries(chosen(ExportType::audio), {}, allHidden, false)),
              (QList<Kind>{Kind::master, Kind::custom, Kind::divider, Kind::heading, Kind::divider, Kind::audio}));

    // A choice marks its row only if that row is listed: a user preset missing from the list, the
    // hidden p02 and an unknown preset leave the whole menu unmarked.
    const std::pair<SegmentExportSettings, QStringList> cases[] = {
        {chosen(ExportType::userPreset, "kadrel.user.b"), {"kadrel.user.b"}},
        {chosen(ExportType::userPreset, "kadrel.user.gone"), {}},
        {chosen(ExportType::builtinPreset, "kadrel.builtin.p03"), {"kadrel.builtin.p03"}},
        {chosen(ExportType::builtinPreset, "kadrel.builtin.p02"), {}}, // hidden, so not listed
        {chosen(ExportType::unknownPreset), {}},
        {chosen(ExportType::custom), {QString::number(int(Kind::custom))}},
    };
    for (const auto &[current, expected] : cases)
        EXPECT_EQ(marked(SegmentExportMenu::entries(current, presets, hidden, true)), expected);
}

TEST(SegmentExportMenuTest, SettingsOfAChoice)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    const QList<UserExportPreset> presets{userPreset("kadrel.user.a", "Web")};
    EXPECT_EQ(SegmentExportMenu::settingsFor({Kind::master, {}, false, {}}, presets, &src)->type, ExportType::master);
    EXPECT_EQ(SegmentExportMenu::settingsFor({Kind::audio, {}, false, {}}, presets, &src)->type, ExportType::audio);
    const auto user = SegmentExportMenu::settingsFor({Kind::userPreset, "Web", false, "kadrel.user.a"}, presets, &src);
    // Stops here if nothing came back, since the next lines dereference the result.
    ASSERT_TRUE(user);
    EXPECT_EQ(user->presetId, QString("kadrel.user.a"));
    EXPECT_TRUE(user->resolvedSnapshots);
    EXPECT_EQ(SegmentExportMenu::settingsFor({Kind::builtInPreset, {}, false, "kadrel.builtin.p04"}, presets, &src)->size,
              2160);
    // Picking p09 or custom gives no settings, so a caller must test the result before using it.
    EXPECT_FALSE(SegmentExportMenu::settingsFor({Kind::builtInPreset, {}, false, "kadrel.builtin.p09"}, presets, &src));
    EXPECT_FALSE(SegmentExportMenu::settingsFor({Kind::custom, {}, false, {}}, presets, &src));
}
