/*
 * Keeps a read-only text edit as tall as its wrapped text, up to a limit of lines. A change of
 * text, line limit, font or size ends in refit, which asks heightForWidth for the height and fixes
 * the widget to it. Past the limit the height stops growing and the vertical scroll bar takes
 * over.
 */
#include "DesignSystem/Components/WrappingTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

WrappingTextBlock::WrappingTextBlock(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    // heightForWidth compares the document's height with a whole number of lines; a document
    // margin would use up part of that limit.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingTextBlock::setText(const QString &text)
{
    // Setting the same text again would lose the reader's selection for nothing.
    if (toPlainText() == text)
        return;
    setPlainText(text);
    refit();
}

void WrappingTextBlock::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    refit();
}

void WrappingTextBlock::setForeground(const QColor &color)
{
    QPalette p = palette();
    if (p.color(QPalette::Text) == color)
        return;
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

int WrappingTextBlock::heightForWidth(int width) const
{
    // Laid out on a copy: the shown document keeps the width it is drawn at.
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setDefaultFont(font());
    QTextOption option = laidOut->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    laidOut->setDefaultTextOption(option);
    laidOut->setTextWidth(std::max(1, width));
    const int content = int(std::ceil(laidOut->size().height()));
    // With a limit of 6 lines and a line spacing of 16, the cap is 96: three lines take 48, ten
    // lines take 96 and scroll.
    const int limit = m_maxLines * fontMetrics().lineSpacing();
    return std::min(content, limit) + 2 * frameWidth();
}

QSize WrappingTextBlock::sizeHint() const
{
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize WrappingTextBlock::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, fontMetrics().lineSpacing()};
}

void WrappingTextBlock::refit()
{
    // Before the first layout the viewport may have no usable width; the size hint then supplies
    // one of at least 200.
    const int height = heightForWidth(viewport()->width() > 1 ? viewport()->width() : sizeHint().width());
    // setFixedHeight can resize the widget and so lead back here through resizeEvent. Leaving an
    // unchanged height alone lets that come to rest.
    if (height != maximumHeight() || height != minimumHeight())
        setFixedHeight(height);
    updateGeometry();
}

void WrappingTextBlock::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Only the height follows the width, never the other way round.
    refit();
}

void WrappingTextBlock::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}
