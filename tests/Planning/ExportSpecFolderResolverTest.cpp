#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportSpecFolderResolver.h"
#include "Planning/SegmentGroupFolderResolver.h"

#include <gtest/gtest.h>

namespace R = ExportSpecFolderResolver;
using Key = ExportSpecKey;

namespace {

const QString p01 = "kadrel.builtin.p01";
const QString p02 = "kadrel.builtin.p02";
const QString p03 = "kadrel.builtin.p03";
const QString p04 = "kadrel.builtin.p04";

ExportSpecNamingContext workedContext()
{
    ExportSpecNamingContext c;
    c.sourceShortEdge = 1080;
    c.masterExtension = "mov";
    c.audioExtension = "m4a";
    c.templateOrder = {"t1", "t2"};
    c.templateSizes = {{"t1", 1080}};
    return c;
}

QList<ExportSpecDescriptor> workedDescriptors()
{
    return {{Key::builtinPreset(p02), 1080}, {Key::oneOffCustom(720), 720}, {Key::template_("t1"), 1080}};
}

// The slots of the worked context in their order, each with the base of its
// name: the built-in presets' from the catalogue, by their sizes (the
// source's, 1080, for one without).
QList<std::pair<Key, QString>> workedBases(bool withOneOff)
{
    QList<std::pair<Key, QString>> bases{{Key::type(ExportType::master), "mov"}, {Key::type(ExportType::audio), "m4a"}};
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs())
        bases.append({Key::builtinPreset(spec.presetID), QString::number(spec.targetShortEdge.value_or(1080))});
    bases.append({Key::template_("t1"), "1080"});
    bases.append({Key::template_("t2"), "1080"}); // no size of its own: the source's
    if (withOneOff)
        bases.append({Key::oneOffCustom(720), "720"});
    return bases;
}

// Each slot named by its base, numbered "-1", "-2" … in slot order where
// several share that base.
QHash<Key, QString> numbered(const QList<std::pair<Key, QString>> &bases)
{
    QHash<QString, int> total;
    for (const auto &[key, base] : bases)
        ++total[base];
    QHash<QString, int> seen;
    QHash<Key, QString> names;
    for (const auto &[key, base] : bases)
        names.insert(key, total.value(base) > 1 ? base + "-" + QString::number(++seen[base]) : base);
    return names;
}

} // namespace

TEST(ExportSpecFolderResolverTest, WorkedExample)
{
    const auto names = R::resolvedNames(workedDescriptors(), workedContext());
    const QHash<Key, QString> expected = numbered(workedBases(true));
    // The first presets of their sizes come first of them, before any one-off size or template.
    ASSERT_EQ(expected.value(Key::builtinPreset(p01)), "720-1");
    ASSERT_EQ(expected.value(Key::builtinPreset(p02)), "1080-1");
    EXPECT_EQ(names, expected);
    QList<Key> slots;
    for (const auto &[key, base] : workedBases(true))
        slots.append(key);
    EXPECT_EQ(R::orderedSlots(workedDescriptors(), workedContext()), slots);

    // With configured names Clips (p02) and p03's (master), p03's candidate clashes.
    const QString p03Name = expected.value(Key::builtinPreset(p03));
    auto context = workedContext();
    context.configuredTypeNames = {{p02, "Clips"}, {"master", p03Name}};
    const auto configured = R::resolvedNames(workedDescriptors(), context);
    EXPECT_EQ(configured.value(Key::type(ExportType::master)), p03Name);
    EXPECT_EQ(configured.value(Key::builtinPreset(p02)), "Clips");
    EXPECT_EQ(configured.value(Key::builtinPreset(p03)), p03Name + "-2");
    EXPECT_EQ(configured.value(Key::template_("t1")), expected.value(Key::template_("t1")));
}

TEST(ExportSpecFolderResolverTest, ConfiguredNamesClashesAndInvalidNames)
{
    auto context = workedContext();
    context.configuredTypeNames = {{p01, "Clips"}, {p02, "clips"}, {p03, "bad/name"}, {p04, " "}};
    context.templateFolderNames = {{"t1", " Mine "}};
    const auto names = R::resolvedNames({}, context);
    const QHash<Key, QString> derived = numbered(workedBases(false));
    EXPECT_EQ(names.value(Key::builtinPreset(p01)), "Clips");
    EXPECT_EQ(names.value(Key::builtinPreset(p02)), "clips-2");
    EXPECT_EQ(names.value(Key::builtinPreset(p03)), derived.value(Key::builtinPreset(p03))); // invalid name ignored
    EXPECT_EQ(names.value(Key::builtinPreset(p04)), derived.value(Key::builtinPreset(p04)));
    EXPECT_EQ(names.value(Key::template_("t1")), "Mine");
    // Every slot named even without descriptors: master, audio, the built-in presets and both templates.
    EXPECT_EQ(names.size(), 4 + ExportPresetCatalog::presetIDs().size());
}

TEST(ExportSpecFolderResolverTest, SlotsAndFallbacks)
{
    ExportSpecNamingContext context;
    context.sourceShortEdge = -5;
    const QList<ExportSpecDescriptor> descriptors = {
        {Key::type(ExportType::proxy), std::nullopt},
        {Key::builtinPreset("kadrel.builtin.p99"), 720},
        {Key::builtinPreset(std::nullopt), 720},
        {Key::unknownPreset("gone"), std::nullopt},
        {Key::oneOffCustom(std::nullopt), std::nullopt},
        {Key::oneOffCustom(480), 480},
        {Key::template_("late"), std::nullopt},
    };
    const auto names = R::resolvedNames(descriptors, context);
    EXPECT_FALSE(names.contains(Key::type(ExportType::proxy)));
    EXPECT_FALSE(names.contains(Key::builtinPreset("kadrel.builtin.p99")));
    EXPECT_FALSE(names.contains(Key::builtinPreset(std::nullopt)));
    EXPECT_EQ(names.value(Key::type(ExportType::master)), "video");
    EXPECT_EQ(names.value(Key::type(ExportType::audio)), "audio");
    // The 1080 fallback edge: the 1080 presets (p02 first), then the late
    // template, the unknown preset and the custom size without a size; the
    // custom size of 480 is named by its size, beside any preset of that size.
    QList<std::pair<Key, QString>> bases;
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs())
        bases.append({Key::builtinPreset(spec.presetID), QString::number(spec.targetShortEdge.value_or(1080))});
    bases += {{Key::template_("late"), "1080"}, {Key::unknownPreset("gone"), "1080"},
              {Key::oneOffCustom(480), "480"}, {Key::oneOffCustom(std::nullopt), "1080"}};
    const QHash<Key, QString> expected = numbered(bases);
    EXPECT_EQ(names.value(Key::builtinPreset(p02)), "1080-1");
    for (const Key &key : {Key::builtinPreset(p03), Key::template_("late"), Key::unknownPreset("gone"),
                           Key::oneOffCustom(480), Key::oneOffCustom(std::nullopt)})
        EXPECT_EQ(names.value(key), expected.value(key));
    const auto slots = R::orderedSlots(descriptors, context);
    EXPECT_EQ(slots.last(), Key::oneOffCustom(std::nullopt));
    EXPECT_EQ(R::normalizedExtension(".MOV.", "video"), "mov");
    EXPECT_EQ(R::normalizedExtension(" mov\n", "video"), "mov");
    EXPECT_EQ(R::normalizedExtension("...", "video"), "video");
}

TEST(ExportSpecFolderResolverTest, UniqueNameSuffixesTheRequestedName)
{
    QSet<QString> used;
    EXPECT_EQ(R::uniqueName("A", used), "A");
    EXPECT_EQ(R::uniqueName("a", used), "a-2");
    EXPECT_EQ(R::uniqueName("A", used), "A-3");
    EXPECT_EQ(R::uniqueName("a-2", used), "a-2-2");
}

TEST(SegmentGroupFolderResolverTest, LettersAndConfiguredNames)
{
    auto names = SegmentGroupFolderResolver::folderNames({});
    EXPECT_EQ(names.size(), 26);
    EXPECT_EQ(names.value("A"), "A");
    EXPECT_EQ(names.value("Z"), "Z");

    names = SegmentGroupFolderResolver::folderNames(
        {SegmentGroupSetting("A", std::nullopt, QString("b")), SegmentGroupSetting("C", std::nullopt, QString("../up")),
         SegmentGroupSetting("D", std::nullopt, QString("Intro")), SegmentGroupSetting("E", std::nullopt, QString("intro"))});
    EXPECT_EQ(names.value("A"), "b");
    EXPECT_EQ(names.value("B"), "B-2");
    EXPECT_EQ(names.value("C"), "C"); // invalid name: the letter
    EXPECT_EQ(names.value("D"), "Intro");
    EXPECT_EQ(names.value("E"), "intro-2");
}
