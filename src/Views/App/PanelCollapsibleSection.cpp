/*
 * Stacks a header row over an optional body and folds the body away on request. The setters only
 * store a value and call refresh, which derives every visibility and the size policy from the
 * collapsible and expanded flags. A click changes nothing here: it emits the wished state, and the
 * section follows once the owner calls setExpanded. Bodies and trailing widgets that are replaced
 * stay alive as hidden children.
 */
#include "Views/App/PanelCollapsibleSection.h"

#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSpacing = 8;
} // namespace

PanelCollapsibleSection::PanelCollapsibleSection(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_titleText(title)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSpacing);
    m_header = new QHBoxLayout();
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(kSpacing);
    m_column->addLayout(m_header);

    m_foldTitle = new CollapsibleSectionTitle(title, m_expanded, this);
    m_foldTitle->setFocusPolicy(Qt::NoFocus);
    m_foldTitle->setAction([this](const auto &) { Q_EMIT expandRequested(!m_expanded); });
    m_plainTitle = new QLabel(title, this);
    m_plainTitle->setTextFormat(Qt::PlainText);
    m_plainTitle->setFont(Typography::title());
    // Both titles stay in the header at indexes 0 and 1, and refresh shows one of them. Index 2 is
    // therefore the place after the title in either mode.
    m_header->addWidget(m_foldTitle);
    m_header->addWidget(m_plainTitle);
    m_header->addStretch(0);
    refresh();
}

void PanelCollapsibleSection::setTitle(const QString &title)
{
    m_titleText = title;
    m_foldTitle->setTitle(title);
    m_plainTitle->setText(title);
}

void PanelCollapsibleSection::setCollapsible(bool collapsible)
{
    if (m_collapsible == collapsible)
        return;
    m_collapsible = collapsible;
    refresh();
}

void PanelCollapsibleSection::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    // Stored even while the section is not collapsible; it then takes effect when
    // setCollapsible(true) comes.
    m_expanded = expanded;
    refresh();
}

void PanelCollapsibleSection::letGo(QWidget *widget)
{
    if (!widget)
        return;
    // Kept as a hidden child until its owner places it elsewhere.
    widget->hide();
}

void PanelCollapsibleSection::setBody(QWidget *body)
{
    if (body == m_body)
        return;
    if (m_body) {
        m_column->removeWidget(m_body);
        if (m_bodyCap > 0)
            m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        letGo(m_body);
    }
    m_body = body;
    if (m_body) {
        if (m_bodyCap > 0)
            m_body->setMaximumHeight(m_bodyCap);
        m_column->addWidget(m_body, 1);
    }
    // Also brings back a body that was let go earlier and is still hidden, unless the section is
    // collapsed.
    refresh();
}

void PanelCollapsibleSection::setBodyHeightCap(int pixels)
{
    pixels = std::max(pixels, 0);
    if (pixels == m_bodyCap)
        return;
    m_bodyCap = pixels;
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so a cap of 0 lifts the limit.
    if (m_body)
        m_body->setMaximumHeight(m_bodyCap > 0 ? m_bodyCap : QWIDGETSIZE_MAX);
    updateGeometry();
}

QSize PanelCollapsibleSection::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (m_bodyCap > 0 && m_body && !isCollapsed()) {
        // A list's own hint is a guess of a few rows; a capped one takes what
        // the cap allows.
        const QMargins margins = m_column->contentsMargins();
        // With a header 20 high, the spacing of 8, no margins and a cap of 200, the section asks
        // for 228.
        hint.setHeight(margins.top() + m_header->sizeHint().height() + m_column->spacing() + m_bodyCap
                       + margins.bottom());
    }
    return hint;
}

void PanelCollapsibleSection::setHeaderTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    if (m_trailing) {
        m_header->removeWidget(m_trailing);
        letGo(m_trailing);
    }
    m_trailing = trailing;
    if (m_trailing) {
        // After the title, before the closing stretch.
        m_header->insertWidget(2, m_trailing, 1);
        // Needed for a widget that letGo hid before.
        m_trailing->show();
    }
}

void PanelCollapsibleSection::refresh()
{
    m_foldTitle->setVisible(m_collapsible);
    m_foldTitle->setExpanded(m_expanded);
    m_plainTitle->setVisible(!m_collapsible);
    // Taken from both flags, so a section that cannot fold shows its body even when m_expanded is
    // false.
    const bool collapsed = isCollapsed();
    if (m_body)
        m_body->setVisible(!collapsed);
    // Folded sections shrink to their header; open ones share the height.
    setSizePolicy(QSizePolicy::Preferred, collapsed ? QSizePolicy::Maximum : QSizePolicy::Expanding);
    updateGeometry();
}
