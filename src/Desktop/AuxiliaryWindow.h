#pragma once

#include <QPoint>
#include <QSet>
#include <QString>

class QWidget;

// The four single-instance auxiliary windows, known by their ids (a window's
// object name), and the tests the keyboard handling uses on them.
namespace AuxiliaryWindow {

inline const QString settingsId = QStringLiteral("settings-window");
inline const QString helpId = QStringLiteral("help-window");
inline const QString tutorialId = QStringLiteral("tutorial-window");
inline const QString volcengineGuideId = QStringLiteral("volcengine-guide-window");

const QSet<QString> &ids();

// The window's id is one of ids().
bool isRoot(const QWidget *window);
// isRoot, or a dialog whose parent window (at any depth) is.
bool isAuxiliary(const QWidget *window);

} // namespace AuxiliaryWindow
