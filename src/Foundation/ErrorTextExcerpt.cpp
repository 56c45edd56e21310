#include "Foundation/ErrorTextExcerpt.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ErrorTextExcerpt {

namespace {

constexpr QChar ellipsis(0x2026);

// Letters are looked for only this far: finding the boundaries of a text
// costs time and memory in its whole length, and a quote never needs more.
// Letters longer than 16 code units each are cut where the window ends.
constexpr qsizetype window = 16 * maxLetters;

// Where the excerpt of `text` ends, or -1 when the text is quoted whole.
qsizetype cutAt(QStringView text)
{
    if (text.size() <= maxLetters)
        return -1; // every letter is at least one code unit
    qsizetype head = std::min(text.size(), window);
    if (head < text.size() && text[head - 1].isHighSurrogate())
        --head;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), head);
    int letters = 0;
    qsizetype at = 0;
    while ((at = finder.toNextBoundary()) != -1) {
        if (++letters == maxLetters)
            return at < text.size() ? at : -1;
    }
    return head < text.size() ? head : -1;
}

} // namespace

QString of(QStringView text)
{
    const qsizetype at = cutAt(text);
    if (at < 0)
        return text.toString();
    return text.left(at).toString() + ellipsis;
}

std::string ofUtf8(std::string_view text)
{
    // At most four bytes make one code unit of the window.
    std::size_t taken = std::min(text.size(), std::size_t(4 * window));
    // Back to the start of a character, so that the last one read is whole.
    while (taken < text.size() && taken > 0 && (static_cast<unsigned char>(text[taken]) & 0xC0) == 0x80)
        --taken;
    const QString head = QString::fromUtf8(text.data(), qsizetype(taken));
    qsizetype at = cutAt(head);
    if (at < 0 && taken < text.size())
        at = head.size();
    return (at < 0 ? head : head.left(at) + ellipsis).toStdString();
}

} // namespace ErrorTextExcerpt
