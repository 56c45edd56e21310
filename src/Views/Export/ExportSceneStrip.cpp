#include "Views/Export/ExportSceneStrip.h"

#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/TileGridLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportParamsDraft.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/ExportTile.h"

#include <QHBoxLayout>
#include <QLabel>

ExportSceneStrip::ExportSceneStrip(ExportParamsDraft *draft, QWidget *parent) : QWidget(parent), m_draft(draft)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_caption = new ElidedLabel(Qt::ElideRight, this);
    m_caption->setFont(Typography::label());
    m_caption->setFixedWidth(ExportSheetText::labelColumn());
    // A shortening label gives up its width in a layout; this one keeps its column.
    m_caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_caption);
    // One row where the sheet is wide enough for every title, else more.
    auto *buttons = new TileGridLayout(nullptr, 6);
    row->addLayout(buttons, 1);
    // Every built-in preset is offered here, hidden or not on the presets page.
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs()) {
        auto *tile = new ExportTile(ExportTile::Style::scene, this);
        const QString id = spec.presetID;
        connect(tile, &QAbstractButton::clicked, this, [this, id] {
            if (m_draft->applyScene(id))
                Q_EMIT edited();
        });
        buttons->addWidget(tile);
        m_tiles.append(tile);
        m_ids.append(id);
    }
    refresh();
}

void ExportSceneStrip::refresh()
{
    m_caption->setFullText(L10n::text(L10nKeys::ExportParams::sceneTitle));
    ExportSheetText::setColor(m_caption, Palette::textSecondary());
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const QString &id = m_ids.at(i);
        m_tiles.at(i)->setTexts(L10n::text(ExportParamsDraft::sceneTitleKey(id)),
                                L10n::text(ExportParamsDraft::sceneSubtitleKey(id)));
        m_tiles.at(i)->setSelected(m_draft->selectedScene() == id);
    }
}
