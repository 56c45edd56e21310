#pragma once

#include "Models/Config/SettingsPage.h"

#include <QAbstractButton>

// One page of the collapsed settings sidebar: the page's symbol in a 28-point
// square, in the accent colour on a soft accent plate while its page is
// selected, else in the secondary text colour. Its tooltip and accessible
// name are the page's title.
class SettingsSidebarIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsSidebarIconButton(SettingsPage page, QWidget *parent = nullptr);

    SettingsPage page() const { return m_page; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The colour the symbol is drawn in now.
    QColor symbolColor() const;

    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsPage m_page;
    bool m_selected = false;
};
