/*
 * Styles a line editor from the application's palette and reports focus changes as the start and
 * end of editing. applyStyle() runs at construction, after a font size change and when the
 * application palette changes.
 */
#include "DesignSystem/Components/SingleLineTextField.h"

#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QKeyEvent>

SingleLineTextField::SingleLineTextField(QWidget *parent) : FieldLineEdit(parent)
{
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
    FieldChrome::applyTextEditorColors(p);
    p.setColor(QPalette::Window, Qt::transparent);
    setPalette(p);
}

void SingleLineTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Dropping the focus leads to focusOutEvent(), which reports the end of editing. Accepting
        // the key keeps it from a parent, such as a dialog that would close on Esc.
        clearFocus();
        event->accept();
        return;
    }
    FieldLineEdit::keyPressEvent(event);
}

void SingleLineTextField::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so listeners find its focus handling already done.
    FieldLineEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void SingleLineTextField::focusOutEvent(QFocusEvent *event)
{
    FieldLineEdit::focusOutEvent(event);
    Q_EMIT editingFocusChanged(false);
}

void SingleLineTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    FieldLineEdit::changeEvent(event);
}
