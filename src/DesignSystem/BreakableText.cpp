#include "DesignSystem/BreakableText.h"

#include <QTextBoundaryFinder>

namespace BreakableText {

QString wrappable(const QString &text, int longestRun)
{
    if (longestRun < 1 || text.size() <= longestRun)
        return text;
    constexpr QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / longestRun + 1);
    // Where a line may already break; a run between two of them longer than
    // `longestRun` characters gets breaks of its own between its characters.
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        lines.setPosition(start);
        qsizetype end = lines.toNextBoundary();
        if (end < 0)
            end = text.size();
        const QString run = text.mid(start, end - start);
        if (run.size() <= longestRun) {
            out += run;
        } else {
            // Whole characters only: an accent stays with its letter.
            characters.setPosition(start);
            qsizetype piece = start;
            int counted = 0;
            while (piece < end) {
                qsizetype next = characters.toNextBoundary();
                if (next < 0 || next > end)
                    next = end;
                out += text.mid(piece, next - piece);
                piece = next;
                if (++counted == longestRun && piece < end) {
                    out += zeroWidthSpace;
                    counted = 0;
                }
            }
        }
        start = end;
    }
    return out;
}

} // namespace BreakableText
