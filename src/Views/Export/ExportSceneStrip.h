#pragma once

#include <QList>
#include <QWidget>

class ExportParamsDraft;
class ExportTile;
class ElidedLabel;
class QLabel;

// The built-in presets as quick scenes: one press loads a preset into the
// draft; the scene stays highlighted until a value is changed by hand.
class ExportSceneStrip : public QWidget
{
    Q_OBJECT

public:
    explicit ExportSceneStrip(ExportParamsDraft *draft, QWidget *parent = nullptr);

    void refresh();
    const QList<ExportTile *> &tiles() const { return m_tiles; }

Q_SIGNALS:
    void edited();

private:
    ExportParamsDraft *m_draft;
    ElidedLabel *m_caption = nullptr;
    QList<ExportTile *> m_tiles;
    QStringList m_ids;
};
