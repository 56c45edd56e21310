#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>

#include <functional>

// The one colour window the group chips share. It stays open beside the
// settings window (not modal) and reports every change while the user drags;
// only the chip that opened it last receives the changes.
class SegmentGroupColorPanel
{
public:
    static SegmentGroupColorPanel &shared();

    // Replaces the change handler, sets the start colour and brings the window up.
    void present(const QColor &color, std::function<void(const QColor &)> onChange);
    // Forwards a colour of the window to the current handler.
    void handleColorChange(const QColor &color);

    // The window once presented; null before.
    QColorDialog *dialog() const { return m_dialog; }

private:
    SegmentGroupColorPanel() = default;

    QPointer<QColorDialog> m_dialog;
    std::function<void(const QColor &)> m_onChange;
    bool m_presenting = false;
};
