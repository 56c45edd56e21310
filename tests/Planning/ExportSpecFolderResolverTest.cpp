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

} // namespace

TEST(ExportSpecFolderResolverTest, WorkedExample)
{
    const auto names = R::resolvedNames(workedDescriptors(), workedContext());
    const QHash<Key, QString> expected = {
        {Key::type(ExportType::master), "mov"}, {Key::type(ExportType::audio), "m4a"},
        {Key::builtinPreset(p01), "720-1"},      {Key::builtinPreset(p02), "1080-1"},
        {Key::builtinPreset(p03), "1080-2"},     {Key::builtinPreset(p04), "2160"},
        {Key::template_("t1"), "1080-3"},        {Key::template_("t2"), "1080-4"},
        {Key::oneOffCustom(720), "720-2"},
    };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(R::orderedSlots(workedDescriptors(), workedContext()),
              (QList<Key>{Key::type(ExportType::master), Key::type(ExportType::audio), Key::builtinPreset(p01),
                          Key::builtinPreset(p02), Key::builtinPreset(p03), Key::builtinPreset(p04),
                          Key::template_("t1"), Key::template_("t2"), Key::oneOffCustom(720)}));

    // With configured names Clips (p02) and 1080-2 (master), p03's candidate clashes.
    auto context = workedContext();
    context.configuredTypeNames = {{p02, "Clips"}, {"master", "1080-2"}};
    const auto configured = R::resolvedNames(workedDescriptors(), context);
    EXPECT_EQ(configured.value(Key::type(ExportType::master)), "1080-2");
    EXPECT_EQ(configured.value(Key::builtinPreset(p02)), "Clips");
    EXPECT_EQ(configured.value(Key::builtinPreset(p03)), "1080-2-2");
    EXPECT_EQ(configured.value(Key::template_("t1")), "1080-3");
}

TEST(ExportSpecFolderResolverTest, ConfiguredNamesClashesAndInvalidNames)
{
    auto context = workedContext();
    context.configuredTypeNames = {{p01, "Clips"}, {p02, "clips"}, {p03, "bad/name"}, {p04, " "}};
    context.templateFolderNames = {{"t1", " Mine "}};
    const auto names = R::resolvedNames({}, context);
    EXPECT_EQ(names.value(Key::builtinPreset(p01)), "Clips");
    EXPECT_EQ(names.value(Key::builtinPreset(p02)), "clips-2");
    EXPECT_EQ(names.value(Key::builtinPreset(p03)), "1080-2"); // invalid name ignored
    EXPECT_EQ(names.value(Key::builtinPreset(p04)), "2160");
    EXPECT_EQ(names.value(Key::template_("t1")), "Mine");
    EXPECT_EQ(names.size(), 8); // every slot named even without descriptors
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
    EXPECT_EQ(names.value(Key::oneOffCustom(480)), "480");
    // 1080 fallback edge: p02, p03, late template, unknown, custom without size.
    EXPECT_EQ(names.value(Key::builtinPreset(p02)), "1080-1");
    EXPECT_EQ(names.value(Key::template_("late")), "1080-3");
    EXPECT_EQ(names.value(Key::unknownPreset("gone")), "1080-4");
    EXPECT_EQ(names.value(Key::oneOffCustom(std::nullopt)), "1080-5");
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
