#pragma once

#include <QString>

// Texts shown in a label that wraps at word boundaries only (QLabel), made to
// wrap within any width: a word longer than `longestRun` characters (a long
// file name, a path's component, a hash) gets a zero-width space after every
// `longestRun` characters of it, so that it breaks there instead of running
// off the label's edge or widening the window. Shorter words, and the places
// a text already breaks at (spaces, after a "/"), stay as they are. For text
// to show only: a copy of it would hold those spaces (selectable texts use
// WrappingTextBlock instead).
namespace BreakableText {

inline constexpr int defaultLongestRun = 24;

QString wrappable(const QString &text, int longestRun = defaultLongestRun);

} // namespace BreakableText
