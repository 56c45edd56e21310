#include "DesignSystem/Components/SingleLineTextField.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QKeyEvent>

SingleLineTextField::SingleLineTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    applyStyle();
}

void SingleLineTextField::setFontSize(double pixelSize)
{
    if (m_fontSize == pixelSize)
        return;
    m_fontSize = pixelSize;
    applyStyle();
}

void SingleLineTextField::applyStyle()
{
    setFont(Typography::system(m_fontSize));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, Palette::textPrimary());
    p.setColor(QPalette::Disabled, QPalette::Text, Palette::textTertiary());
    p.setColor(QPalette::PlaceholderText, Palette::placeholder());
    p.setColor(QPalette::Highlight, Palette::selection(Palette::currentScheme()));
    p.setColor(QPalette::HighlightedText, Palette::textPrimary());
    setPalette(p);
}

void SingleLineTextField::setExternalText(const QString &value)
{
    if (text() == value)
        return;
    setText(value);
    if (hasFocus())
        setCursorPosition(int(value.size()));
}

void SingleLineTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT submitted();
        clearFocus();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SingleLineTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void SingleLineTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT editingFocusChanged(false);
}

void SingleLineTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    QLineEdit::changeEvent(event);
}
