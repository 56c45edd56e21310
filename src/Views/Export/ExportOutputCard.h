#pragma once

#include "Views/Export/ExportCard.h"

#include <QList>

class ExportHelpCard;
class ExportHintLine;
class ExportParamsDraft;
class ExportSegmented;
class ExportSettingRow;
class ExportTile;

// The container format and the video codec, with the notes and hints that
// explain what the choice means for this source.
class ExportOutputCard : public ExportCard
{
    Q_OBJECT

public:
    explicit ExportOutputCard(ExportParamsDraft *draft, QWidget *parent = nullptr);

    void refresh();

    ExportHintLine *codecHint() const { return m_codecHint; }
    const QList<ExportHintLine *> &transcodeHints() const { return m_transcodeHints; }

Q_SIGNALS:
    void edited();

private:
    ExportParamsDraft *m_draft;
    ExportSegmented *m_format = nullptr;
    ExportSettingRow *m_formatRow = nullptr;
    ExportSettingRow *m_codecRow = nullptr;
    QList<ExportTile *> m_codecTiles;
    ExportHintLine *m_codecHint = nullptr;
    QList<ExportHintLine *> m_transcodeHints;
    ExportHelpCard *m_help = nullptr;
};
