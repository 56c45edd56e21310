#include "DesignSystem/Components/MultilineTextEditor.h"

#include "DesignSystem/Palette.h"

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
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Palette::textPrimary());
    p.setColor(QPalette::Disabled, QPalette::Text, Palette::textTertiary());
    p.setColor(QPalette::PlaceholderText, Palette::placeholder());
    p.setColor(QPalette::Highlight, Palette::selection(Palette::currentScheme()));
    p.setColor(QPalette::HighlightedText, Palette::textPrimary());
    setPalette(p);
}

void MultilineTextEditor::setExternalText(const QString &text)
{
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
