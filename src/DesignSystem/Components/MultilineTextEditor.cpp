/*
 * Keeps typing and text set by code apart in a plain text editor. textChanged fires for both, so
 * m_settingText marks the writes of setExternalText and keeps them from being reported as edits. A
 * text that arrives during focus waits in m_pendingText, where a later one replaces it, until
 * focusOutEvent applies it.
 */
#include "DesignSystem/Components/MultilineTextEditor.h"

#include "DesignSystem/FieldChrome.h"

#include <QEvent>

MultilineTextEditor::MultilineTextEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 2, 0, 0);
    viewport()->setAutoFillBackground(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
    });
    applyStyle();
}

void MultilineTextEditor::setEditorFont(const QFont &font)
{
    setFont(font);
}

void MultilineTextEditor::applyStyle()
{
    QPalette p = palette();
    FieldChrome::applyTextEditorColors(p);
    setPalette(p);
}

void MultilineTextEditor::setExternalText(const QString &text)
{
    // When the editor already shows this text, an older one still waiting is dropped, or it would
    // replace the newer text at the next focus loss.
    if (toPlainText() == text) {
        m_pendingText.reset();
        return;
    }
    if (hasFocus()) {
        m_pendingText = text; // never overwrite what the user is typing
        return;
    }
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void MultilineTextEditor::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void MultilineTextEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT editingFocusChanged(false);
    // Applied after the signal, so listeners can still read what was typed.
    if (m_pendingText) {
        const QString pending = *m_pendingText;
        m_pendingText.reset();
        setExternalText(pending);
    }
}

void MultilineTextEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    QPlainTextEdit::changeEvent(event);
}
