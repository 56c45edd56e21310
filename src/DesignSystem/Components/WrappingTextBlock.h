#pragma once

#include <QTextEdit>

// A block of plain text to read and to copy from (paths, file names, a
// system's message): selectable, never editable, never read as markup, on the
// background of what holds it. A word too long for a line (a path, a long
// file name) breaks wherever it must instead of running off the edge, and the
// copied text is the text as given. As tall as its lines, up to `maxLines`;
// beyond that it scrolls.
class WrappingTextBlock : public QTextEdit
{
    Q_OBJECT

public:
    explicit WrappingTextBlock(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    void setMaxLines(int lines);
    // The text's colour (the palette's text role).
    void setForeground(const QColor &color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    int m_maxLines = 6;
};
