#pragma once

#include "DesignSystem/MotionAnimator.h"

#include <QObject>
#include <QString>

class QColor;
class QPainter;
class QRectF;
class QWidget;

// The "replace" transition of a symbol that changes with state (play/pause,
// the shortcut row's modes): the old symbol fades out while the new one fades
// in, with the highlight motion; at once when nothing was shown, the owner is
// not visible or motion is reduced. The owner repaints on every step and
// draws both symbols through `paint`.
class SymbolCrossFade : public QObject
{
    Q_OBJECT

public:
    explicit SymbolCrossFade(QWidget *owner);

    // The symbol shown (while a fade runs: the one fading in).
    QString symbol() const { return m_symbol; }
    // True while the previous symbol is still fading out.
    bool isReplacing() const { return !m_previous.isEmpty(); }
    void setSymbol(const QString &symbol);

    // Draws the symbol (both, while fading) centred in `rect`, `size` points square.
    void paint(QPainter &painter, const QRectF &rect, double size, const QColor &color) const;

Q_SIGNALS:
    // A fade ended, or the symbol was swapped at once.
    void settled();

private:
    QWidget *m_owner;
    QString m_symbol;
    QString m_previous;
    MotionAnimator m_progress;
};
