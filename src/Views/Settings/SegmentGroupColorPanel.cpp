/*
 * Every caller shares one colour dialog, built on the first present() and reused while it exists.
 * Each call swaps the handler before touching the dialog, whose colour changes then reach it
 * through handleColorChange().
 */
#include "Views/Settings/SegmentGroupColorPanel.h"

#include <QApplication>
#include <QColorDialog>

SegmentGroupColorPanel &SegmentGroupColorPanel::shared()
{
    static SegmentGroupColorPanel panel;
    return panel;
}

void SegmentGroupColorPanel::present(const QColor &color, std::function<void(const QColor &)> onChange)
{
    m_onChange = std::move(onChange);
    if (!m_dialog) {
        m_dialog = new QColorDialog();
        m_dialog->setObjectName(QStringLiteral("segmentGroupColorPanel"));
        m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        m_dialog->setOption(QColorDialog::NoButtons, true);
        // An open colour window alone does not keep the application running.
        m_dialog->setAttribute(Qt::WA_QuitOnClose, false);
        QObject::connect(m_dialog, &QColorDialog::currentColorChanged, m_dialog,
                         [this](const QColor &changed) { handleColorChange(changed); });
        // The dialog has no parent to delete it, so quitting does; m_dialog then becomes null by
        // itself.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_dialog, &QObject::deleteLater);
    }
    // Setting the start colour is not a change by the user.
    m_presenting = true;
    m_dialog->setCurrentColor(color);
    m_presenting = false;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void SegmentGroupColorPanel::handleColorChange(const QColor &color)
{
    if (!m_presenting && m_onChange)
        m_onChange(color.toRgb());
}
