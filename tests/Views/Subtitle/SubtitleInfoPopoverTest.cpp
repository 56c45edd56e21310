// The document information pop-over: source, creation time, language and cue
// count, and which details the cues carry, for documents with and without
// speakers and metadata; document texts shown as plain text.
#include "Localization/LocalizationStore.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Views/Subtitle/SubtitleInfoPopover.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Row = SubtitleInfoPopover::Row;
using Capability = SubtitleInfoPopover::Capability;

// Pins the shared language to English for the literal texts below and restores it afterwards. In
// each test the document is declared before the pop-over that receives its address, so it outlives
// the pop-over.
class SubtitleInfoPopoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        before = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    }
    void TearDown() override { LocalizationStore::shared().setSelection(before); }

    LocalizationStore::Selection before = LocalizationStore::shared().selection();
};

// The optionals keep a missing value apart from an empty one, which the pop-over shows
// differently. The cues are blank, since only their number counts here; cues must not be negative,
// as the cast to size_t would turn it into a huge size.
SubtitleDocument documentOf(SubtitleSource::Kind kind, std::optional<QString> displayName,
                            std::optional<QString> language, int cues)
{
    SubtitleDocument d;
    d.source.kind = kind;
    d.source.displayName = std::move(displayName);
    d.language = std::move(language);
    d.cues.resize(size_t(cues));
    return d;
}

} // namespace

TEST_F(SubtitleInfoPopoverTest, SummaryRows)
{
    // A missing recogniser name falls back to "Built-in recognition" and a missing language to
    // "Unknown", but a value that is present and empty stays empty. For imports and manual
    // documents the kind is shown and the name ignored, so "talk.srt" does not appear. The count
    // has no grouping: 12345, not 12,345.
    const struct {
        const char *name;
        SubtitleDocument document;
        QString source;
        QString language;
        QString count;
    } cases[] = {
        {"recogniser without a name", documentOf(SubtitleSource::Kind::recognizer, std::nullopt, QStringLiteral("zh-CN"), 3),
         QStringLiteral("Built-in recognition"), QStringLiteral("zh-CN"), QStringLiteral("3")},
        {"recogniser with an empty name", documentOf(SubtitleSource::Kind::recognizer, QString(), QString(), 0),
         QString(), QString(), QStringLiteral("0")},
        {"recogniser with markup in its name",
         documentOf(SubtitleSource::Kind::recognizer, QStringLiteral("<b>Doubao</b>"), std::nullopt, 12345),
         QStringLiteral("<b>Doubao</b>"), QStringLiteral("Unknown"), QStringLiteral("12345")},
        {"import keeps its name to itself",
         documentOf(SubtitleSource::Kind::importFile, QStringLiteral("talk.srt"), std::nullopt, 1),
         QStringLiteral("Imported file"), QStringLiteral("Unknown"), QStringLiteral("1")},
        {"manual", documentOf(SubtitleSource::Kind::manual, QStringLiteral("x"), QStringLiteral("en"), 2),
         QStringLiteral("Manual recognition"), QStringLiteral("en"), QStringLiteral("2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleInfoPopover popover(&c.document);
        ASSERT_TRUE(popover.hasDocument());
        for (Row row : {Row::source, Row::createdAt, Row::language, Row::cueCount}) {
            // text() returns the markup unchanged whatever the format is, so only this check
            // proves that "<b>Doubao</b>" appears literally and not in bold.
            EXPECT_EQ(popover.valueLabel(row)->textFormat(), Qt::PlainText);
            EXPECT_TRUE(popover.valueLabel(row)->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        EXPECT_EQ(popover.valueLabel(Row::source)->text(), c.source);
        EXPECT_EQ(popover.valueLabel(Row::language)->text(), c.language);
        EXPECT_EQ(popover.valueLabel(Row::cueCount)->text(), c.count);
        EXPECT_EQ(popover.width(), SubtitleInfoPopover::kWidth);
    }
}

TEST_F(SubtitleInfoPopoverTest, ALongSourceNameWrapsUnclipped)
{
    const SubtitleDocument d = documentOf(SubtitleSource::Kind::recognizer,
                                          QStringLiteral("A speech recogniser with a rather long name of its own"),
                                          std::nullopt, 1);
    SubtitleInfoPopover popover(&d);
    // The label gets its final size from the layout when the pop-over is shown, so this has to
    // come before the measurements.
    popover.show();
    QLabel *source = popover.valueLabel(Row::source);
    EXPECT_EQ(popover.width(), SubtitleInfoPopover::kWidth);
    // Makes sure the name is really too long for a single line; otherwise the height check below
    // would prove nothing.
    EXPECT_GT(QFontMetrics(source->font()).horizontalAdvance(source->text()), source->width())
        << "the name needs more than one line";
    // heightForWidth() is the height the wrapped text needs at this width; anything less would cut
    // off the last line.
    EXPECT_GE(source->height(), source->heightForWidth(source->width()));
}

TEST_F(SubtitleInfoPopoverTest, CreationTimeInTheActiveLanguage)
{
    SubtitleDocument d;
    d.source.createdAt = QDateTime(QDate(2026, 1, 5), QTime(15, 4), Qt::UTC);
    SubtitleInfoPopover popover(&d);
    const QString shown = popover.valueLabel(Row::createdAt)->text();
    // The pop-over shows local time, so the expected day is converted too: 15:04 UTC on 5 January
    // is already 00:04 on 6 January at UTC+9.
    const QDateTime local = d.source.createdAt.toLocalTime();
    EXPECT_TRUE(shown.contains(QStringLiteral("Jan %1, 2026").arg(local.date().day()))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(":04"))) << shown.toStdString();
}

TEST_F(SubtitleInfoPopoverTest, CapabilitiesWithAndWithoutSpeakersAndMetadata)
{
    const QString tick = QStringLiteral("checkmark.circle.fill");
    const QString minus = QStringLiteral("minus.circle");
    struct Expect {
        Capability capability;
        QString value;
        QString symbol;
    };
    SubtitleDocument bare;
    // The first value is the timing, the flag after it stands for speakers. The three documents
    // cover nothing, everything, and speakers with timing per cue.
    bare.capabilities = {SubtitleCapabilities::Timing::none, false, false, false, false, false};
    SubtitleDocument rich;
    rich.capabilities = {SubtitleCapabilities::Timing::word, true, true, true, true, true};
    SubtitleDocument speakersOnly;
    speakersOnly.capabilities = {SubtitleCapabilities::Timing::cue, true, false, false, false, false};
    // Each case checks just the rows it lists. Timing has three texts but two symbols: "Per
    // subtitle" and "Per word" both get the tick, and only "None" gets the minus.
    const struct {
        const char *name;
        const SubtitleDocument *document;
        std::vector<Expect> rows;
    } cases[] = {
        {"no details",
         &bare,
         {{Capability::timing, QStringLiteral("None"), minus},
          {Capability::speaker, QStringLiteral("No"), minus},
          {Capability::emotion, QStringLiteral("No"), minus},
          {Capability::gender, QStringLiteral("No"), minus},
          {Capability::volume, QStringLiteral("No"), minus},
          {Capability::confidence, QStringLiteral("No"), minus}}},
        {"every detail",
         &rich,
         {{Capability::timing, QStringLiteral("Per word"), tick},
          {Capability::speaker, QStringLiteral("Yes"), tick},
          {Capability::emotion, QStringLiteral("Yes"), tick},
          {Capability::gender, QStringLiteral("Yes"), tick},
          {Capability::volume, QStringLiteral("Yes"), tick},
          {Capability::confidence, QStringLiteral("Yes"), tick}}},
        {"speakers only",
         &speakersOnly,
         {{Capability::timing, QStringLiteral("Per subtitle"), tick},
          {Capability::speaker, QStringLiteral("Yes"), tick},
          {Capability::emotion, QStringLiteral("No"), minus},
          {Capability::confidence, QStringLiteral("No"), minus}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleInfoPopover popover(c.document);
        for (const Expect &e : c.rows) {
            // The row is traced by its number, because several rows share the same value and
            // symbol and a failure would not tell them apart.
            SCOPED_TRACE(int(e.capability));
            EXPECT_EQ(popover.capabilityValue(e.capability)->text(), e.value);
            EXPECT_EQ(popover.capabilitySymbol(e.capability), e.symbol);
        }
    }
}

// One pop-over is kept throughout, so the language and document changes must reach labels that
// already exist. It is shown first because isVisible() would otherwise be false in any case.
TEST_F(SubtitleInfoPopoverTest, FollowsTheDocumentItIsGivenAndTheLanguage)
{
    SubtitleDocument d = documentOf(SubtitleSource::Kind::importFile, std::nullopt, std::nullopt, 4);
    SubtitleInfoPopover popover(&d);
    popover.show();
    EXPECT_EQ(popover.valueLabel(Row::source)->text(), QStringLiteral("Imported file"));

    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("zh-Hans")));
    // Only a difference from the English text is asked for, so the test does not depend on the
    // wording of the translation. The language row changes too, as "Unknown" is a translated
    // fallback and not document data.
    EXPECT_NE(popover.valueLabel(Row::source)->text(), QStringLiteral("Imported file"));
    EXPECT_NE(popover.valueLabel(Row::language)->text(), QStringLiteral("Unknown"));
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));

    // Null is a valid argument and means no document: the value labels are hidden, and setting the
    // same document again brings them back.
    popover.setDocument(nullptr);
    EXPECT_FALSE(popover.hasDocument());
    EXPECT_FALSE(popover.valueLabel(Row::source)->isVisible());
    popover.setDocument(&d);
    EXPECT_TRUE(popover.valueLabel(Row::source)->isVisible());
}
