#pragma once

#include "Infrastructure/ToolVersionWarning.h"

#include <QMessageBox>

// Warns that the installed ffmpeg is older than recommended; offers to copy
// "brew upgrade ffmpeg". Either button closes it.
class ToolVersionAlert : public QMessageBox
{
    Q_OBJECT

public:
    ToolVersionAlert(const ToolVersionWarning &warning, QWidget *parent = nullptr);

    static QString upgradeCommand() { return QStringLiteral("brew upgrade ffmpeg"); }
    QAbstractButton *copyUpgradeButton() const { return m_copy; }
    QAbstractButton *okButton() const { return m_ok; }

private:
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_ok = nullptr;
};
