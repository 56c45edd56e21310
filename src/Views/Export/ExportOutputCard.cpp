/*
 * Lets the user pick a container format and a video codec, and shows notes and hints on what the
 * pick means. Clicks write to the shared draft, not to the widgets; the card then emits edited()
 * and counts on its owner to call refresh(), which copies the draft back into the controls. The
 * constructor builds the widgets once and ends with a first refresh(), so selection and hints have
 * a single source. The card does not own the draft.
 */
#include "Views/Export/ExportOutputCard.h"

#include "DesignSystem/Components/TileGridLayout.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"
#include "Views/Export/ExportHelpCard.h"
#include "Views/Export/ExportHintLine.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Export/ExportSettingRow.h"
#include "Views/Export/ExportTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportParams;

namespace {

// The order of the codec tiles. refresh() looks up titles and subtitles by the same index, so a
// codec added here needs an entry in both arrays there, or the loop would read past their end.
const QList<ExportCodec> kCodecs{ExportCodec::follow, ExportCodec::h264, ExportCodec::hevc, ExportCodec::av1};

// Enough lines for every hint the engine gives (bit depth, 4:4:4).
constexpr int kTranscodeHintLines = 3;

} // namespace

ExportOutputCard::ExportOutputCard(ExportParamsDraft *draft, QWidget *parent)
    : ExportCard(K::sectionOutput, K::sectionOutputNote, parent), m_draft(draft)
{
    m_format = new ExportSegmented(this);
    m_format->setOptions({QStringLiteral("MP4"), QStringLiteral("MOV")});
    // Index 0 is MP4 and 1 is MOV, the order of the options above and of the mapping in refresh().
    // edited() goes out only if the draft reports a change.
    connect(m_format, &ExportSegmented::chosen, this, [this](int index) {
        if (m_draft->setFormat(index == 0 ? ExportFormat::mp4 : ExportFormat::mov))
            Q_EMIT edited();
    });
    m_formatRow = new ExportSettingRow(K::format, std::nullopt, m_format, this);
    contentLayout()->addWidget(m_formatRow);

    auto *tiles = new QWidget(this);
    // One row where the card is wide enough for every title, else more.
    auto *tileRow = new TileGridLayout(tiles, 6);
    for (ExportCodec codec : kCodecs) {
        auto *tile = new ExportTile(ExportTile::Style::codec, tiles);
        connect(tile, &QAbstractButton::clicked, this, [this, codec] {
            if (m_draft->setCodec(codec))
                Q_EMIT edited();
        });
        tileRow->addWidget(tile);
        m_codecTiles.append(tile);
    }
    m_codecRow = new ExportSettingRow(K::codec, ExportParamsHelpTopic::codec, tiles, this, true);
    // The label stays at the top beside rows of tiles. (Aligning the whole row
    // would hold it to one row's height, the tiles of the next rows below it.)
    if (QLayoutItem *label = m_codecRow->rowLayout()->itemAt(0); label && label->widget())
        m_codecRow->rowLayout()->setAlignment(label->widget(), Qt::AlignTop);
    // Which help is open is kept in the draft, so this too needs edited(): the owner's refresh()
    // then passes help() to the rows and the help card.
    connect(m_codecRow, &ExportSettingRow::helpPressed, this, [this](ExportParamsHelpTopic topic) {
        m_draft->toggleHelp(topic);
        Q_EMIT edited();
    });
    contentLayout()->addWidget(m_codecRow);

    m_codecHint = new ExportHintLine(this);
    contentLayout()->addWidget(m_codecHint);
    for (int i = 0; i < kTranscodeHintLines; ++i) {
        auto *line = new ExportHintLine(this);
        contentLayout()->addWidget(line);
        m_transcodeHints.append(line);
    }
    m_help = new ExportHelpCard(ExportParamsHelpTopic::codec, this);
    contentLayout()->addWidget(m_help);
    refresh();
}

void ExportOutputCard::refresh()
{
    refreshTexts();
    const SegmentExportSettings &s = m_draft->draft();
    const auto help = m_draft->help();
    // A draft without a format shows as MP4.
    m_format->setSelectedIndex(s.format.value_or(ExportFormat::mp4) == ExportFormat::mp4 ? 0 : 1);
    m_formatRow->setNote(ExportParamsTexts(*m_draft).formatNote());
    m_formatRow->refresh(help);
    m_codecRow->refresh(help);

    const QString titles[] = {L10n::text(K::codecFollow), L10n::text(K::codecH264), L10n::text(K::codecHEVC),
                              L10n::text(K::codecAV1)};
    const QString subtitles[] = {ExportParamsTexts(*m_draft).followSubtitle(), L10n::text(K::codecH264Note),
                                 L10n::text(K::codecHEVCNote), L10n::text(K::codecAV1Note)};
    for (qsizetype i = 0; i < m_codecTiles.size(); ++i) {
        ExportTile *tile = m_codecTiles.at(i);
        tile->setTexts(titles[i], subtitles[i]);
        tile->setSelected(s.codec == kCodecs.at(i));
        // Only the follow tile can be disabled, when the draft says following the source is not
        // supported.
        tile->setEnabled(kCodecs.at(i) != ExportCodec::follow || m_draft->followSupported());
    }

    if (auto hint = ExportParamsTexts(*m_draft).codecHint())
        m_codecHint->setHint(ExportParamsDraft::Hint{*hint, ExportParamsDraft::HintLevel::info});
    else
        m_codecHint->setHint(std::nullopt);
    const auto hints = ExportParamsTexts(*m_draft).transcodeHintTexts();
    for (qsizetype i = 0; i < m_transcodeHints.size(); ++i)
        m_transcodeHints.at(i)->setHint(i < hints.size() ? std::optional(hints.at(i)) : std::nullopt);
    m_help->refresh(help);
}
