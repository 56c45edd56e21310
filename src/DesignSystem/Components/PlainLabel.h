#pragma once

class QColor;
class QFont;
class QLabel;
class QString;
class QWidget;

// A label for texts from packs, files and peers: shown exactly as written, never read as markup.
// The font and colour, when given, are set on the label itself; without them it inherits its parent's.
QLabel *plainLabel(QWidget *parent = nullptr);
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
QLabel *plainLabel(const QFont &font, QWidget *parent = nullptr);
QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
