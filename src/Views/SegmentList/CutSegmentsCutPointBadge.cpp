/*
 * Shows the number of cut points beside a small icon and hides itself at zero. All that is visible
 * is set in refresh(), which runs on construction, when the store reports a change, and on a
 * palette or language change.
 */
#include "Views/SegmentList/CutSegmentsCutPointBadge.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/Segment/CutPointStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

CutSegmentsCutPointBadge::CutSegmentsCutPointBadge(CutPointStore *cuts, QWidget *parent)
    : QWidget(parent)
    , m_cuts(cuts)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new QLabel(this);
    m_count = new QLabel(this);
    m_count->setFont(Typography::caption());
    row->addWidget(m_icon);
    row->addWidget(m_count);
    if (m_cuts)
        connect(m_cuts, &CutPointStore::cutPointsChanged, this, &CutSegmentsCutPointBadge::refresh);
    refresh();
}

void CutSegmentsCutPointBadge::refresh()
{
    // A missing or deleted store counts as no cut points.
    const qsizetype count = m_cuts ? m_cuts->cutPoints().size() : 0;
    setVisible(count > 0);
    m_count->setText(L10n::plural(L10nKeys::Root::cutPointCount, count));
    // Tinted here so that it follows the appearance.
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, Palette::textTertiary());
    m_count->setPalette(palette);
    // The icon is fainter than the number: a text alpha of 0.5 gives 0.325.
    m_icon->setPixmap(AppIcons::tinted(
        QStringLiteral("scissors"), 10,
        Palette::withOpacity(Palette::textTertiary(), Palette::textTertiary().alphaF() * 0.65), devicePixelRatioF()));
}

// The tint and the text are fixed when they are made, so both are made again. refresh() sets the
// palette of the child label only, so it does not trigger this handler again.
void CutSegmentsCutPointBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        refresh();
}
