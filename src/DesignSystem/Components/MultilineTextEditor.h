#pragma once

#include <QPlainTextEdit>

#include <optional>

// The multi-line editor inside AppTextField: plain text, transparent, palette
// colours, 2 px top inset. Return inserts a line break; nothing submits. A
// text set from outside is held back while the editor has focus and applied
// when it loses it.
class MultilineTextEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MultilineTextEditor(QWidget *parent = nullptr);

    void setEditorFont(const QFont &font);
    void applyStyle();
    void setExternalText(const QString &text);
    QString text() const { return toPlainText(); }

Q_SIGNALS:
    void textEdited(const QString &text);
    void editingFocusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> m_pendingText;
    bool m_settingText = false;
};
