/*
 * Keeps the full text apart from the one QLabel shows, and works out the shown text again whenever
 * the full text, the width or the font changes.
 */
#include "DesignSystem/Components/ElidedLabel.h"

#include <QEvent>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    // Ignoring the hinted width keeps a long text from widening the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    // An unchanged text is still elided again when the label shows nothing although the full text
    // is not empty.
    if (text == m_full && !this->text().isEmpty() == !text.isEmpty())
        return;
    m_full = text;
    setToolTip(text);
    updateGeometry();
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Measured from the full text, so the hint does not shrink as the label elides.
    return QSize(fontMetrics().horizontalAdvance(m_full) + 2 + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Within the contents: a label indented by margins elides at its text's edge.
    const QString shown = fontMetrics().elidedText(m_full, m_mode, qMax(contentsRect().width(), 0));
    if (shown != text())
        setText(shown);
}
