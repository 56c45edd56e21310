#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Export/ExportParamsHelpTopic.h"

#include <QWidget>

#include <optional>

class ElidedLabel;
class ExportHelpButton;
class QHBoxLayout;
class QLabel;

// One labelled row of the export parameter sheet: the label (with a "?"
// button when the row has a help topic) in the fixed label column, the
// control, a flexible gap and an optional note at the trailing end. Where the
// row is narrower than that line needs (a small screen, a long translation),
// the control and the note stand under the label instead.
class ExportSettingRow : public QWidget
{
    Q_OBJECT

public:
    // A content that `fills` takes the rest of the row (no note then).
    ExportSettingRow(const L10nKey &title, std::optional<ExportParamsHelpTopic> help, QWidget *content,
                     QWidget *parent = nullptr, bool fills = false);

    void setTitle(const L10nKey &title) { m_title = title; }
    QString labelText() const;

    // No note when empty.
    void setNote(const QString &note);
    // Label text and colours; the help button's open look from `openTopic`.
    void refresh(std::optional<ExportParamsHelpTopic> openTopic);

    ExportHelpButton *helpButton() const { return m_helpButton; }
    QWidget *content() const { return m_content; }
    ElidedLabel *label() const { return m_label; }
    QHBoxLayout *rowLayout() const { return m_layout; }
    // The control and the note stand under the label.
    bool isStacked() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void helpPressed(ExportParamsHelpTopic topic);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width of the row laid out on one line, and stacked.
    int oneLineWidth() const;
    int stackedWidth() const;

    L10nKey m_title;
    std::optional<ExportParamsHelpTopic> m_help;
    QHBoxLayout *m_layout = nullptr;
    ElidedLabel *m_label = nullptr;
    ExportHelpButton *m_helpButton = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_labelColumn = nullptr;
    QLabel *m_note = nullptr;
    bool m_fills = false;
};
