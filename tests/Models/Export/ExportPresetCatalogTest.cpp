#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Models/Export/ExportPresetCatalog.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Ids that are no built-in preset's: none, the ids' common beginning, the
// number after the table's last, and each id in capitals or with blanks.
QStringList idsOfNoPreset()
{
    const QStringList ids = ExportPresetCatalog::presetIDs();
    QStringList others{"", "kadrel.builtin.",
                       "kadrel.builtin.p" + QString::number(ids.size() + 1).rightJustified(2, u'0')};
    for (const QString &id : ids)
        others += {id.toUpper(), " " + id, id + " "};
    return others;
}

} // namespace

// Projects and settings keep the ids: the first presets keep theirs, in their
// order, whatever rows are added after them; each id is one preset's, and only
// exactly that id finds it.
TEST(ExportPresetCatalogTest, ThePresetsKeepTheirIdsInOrder)
{
    const QStringList ids = ExportPresetCatalog::presetIDs();
    EXPECT_EQ(ids.mid(0, 4),
              (QStringList{"kadrel.builtin.p01", "kadrel.builtin.p02", "kadrel.builtin.p03", "kadrel.builtin.p04"}));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    for (const QString &id : ids) {
        ASSERT_TRUE(ExportPresetCatalog::spec(id).has_value()) << id.toStdString();
        EXPECT_EQ(ExportPresetCatalog::spec(id)->presetID, id);
    }
    for (const QString &id : idsOfNoPreset())
        EXPECT_FALSE(ExportPresetCatalog::spec(id).has_value()) << id.toStdString();

    const auto p01 = *ExportPresetCatalog::spec("kadrel.builtin.p01");
    EXPECT_EQ(p01.targetShortEdge, 720);
    EXPECT_EQ(p01.software.crf, 26);
    EXPECT_EQ(p01.software.preset, EncoderPreset::fast);
    EXPECT_EQ(p01.audioMode, ExportAudioMode::aac128);
    EXPECT_EQ(p01.stableID(), "kadrel.builtin.p01");
    ASSERT_EQ(p01.hardware.size(), 4);
    const HardwareEngine order[] = {HardwareEngine::videotoolbox, HardwareEngine::nvenc, HardwareEngine::qsv,
                                    HardwareEngine::amf};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p01.hardware[i].engine, order[i]);
        EXPECT_EQ(p01.hardware[i].mode, HardwareControlMode::bitrate);
        EXPECT_EQ(p01.hardware[i].bitrateMbps, 3.0);
        EXPECT_FALSE(p01.hardware[i].quality.has_value());
    }
    const auto p03 = *ExportPresetCatalog::spec("kadrel.builtin.p03");
    for (const auto &h : p03.hardware) {
        EXPECT_EQ(h.quality, 60);
        EXPECT_FALSE(h.bitrateMbps.has_value());
    }
    const auto p04 = *ExportPresetCatalog::spec("kadrel.builtin.p04");
    EXPECT_EQ(p04.targetShortEdge, 2160);
    EXPECT_EQ(p04.software.av1Speed, 6);
    EXPECT_EQ(p04.audioMode, ExportAudioMode::copy);
    EXPECT_FALSE(p03 == p04);
    auto changed = p03;
    changed.hardware[2].quality = 61;
    EXPECT_FALSE(changed == p03);
    EXPECT_TRUE(*ExportPresetCatalog::spec("kadrel.builtin.p03") == p03);
}

TEST(ExportPresetCatalogTest, AdjustedCRF)
{
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(26, ResolvedVideoCodec::hevc), 28);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(24, ResolvedVideoCodec::av1), 36);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(50, ResolvedVideoCodec::hevc), 51);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(55, ResolvedVideoCodec::av1), 63);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(20, ResolvedVideoCodec::h264), 20);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(20, ResolvedVideoCodec::prores), 20);
    EXPECT_EQ(ExportPresetCatalog::adjustedCRF(std::numeric_limits<qint64>::max(), ResolvedVideoCodec::av1), 63);
}

// Every preset of the table is named and has its own scene tile, read from the
// same row as its parameters; any other id is the lost preset and has no tile.
TEST(ExportPresetCatalogTest, EveryPresetHasItsOwnNameAndSceneTile)
{
    const QString lost = ExportPresetCatalog::name(QStringLiteral("kadrel.user.abc"));
    EXPECT_EQ(lost, L10n::text(L10nKeys::Segment::exportLostPreset));
    QSet<QString> names;
    QSet<L10nKey> tileTexts;
    for (const QString &id : ExportPresetCatalog::presetIDs()) {
        SCOPED_TRACE(id.toStdString());
        const QString name = ExportPresetCatalog::name(id);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, lost);
        names.insert(name);
        const auto title = ExportPresetCatalog::sceneTitle(id);
        const auto subtitle = ExportPresetCatalog::sceneSubtitle(id);
        ASSERT_TRUE(title && subtitle);
        EXPECT_FALSE(L10n::text(*title).isEmpty());
        EXPECT_FALSE(L10n::text(*subtitle).isEmpty());
        tileTexts.insert(*title);
        tileTexts.insert(*subtitle);
    }
    EXPECT_EQ(names.size(), ExportPresetCatalog::presetIDs().size());
    EXPECT_EQ(tileTexts.size(), 2 * ExportPresetCatalog::presetIDs().size());
    for (const QString &id : idsOfNoPreset()) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(ExportPresetCatalog::name(id), lost);
        EXPECT_FALSE(ExportPresetCatalog::sceneTitle(id));
        EXPECT_FALSE(ExportPresetCatalog::sceneSubtitle(id));
    }
}
