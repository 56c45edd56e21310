/*
 * Builds a centred column with a busy bar above a text label, and sets the label's text again when
 * the language changes.
 */
#include "Views/App/BootstrapCheckingView.h"

#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

BootstrapCheckingView::BootstrapCheckingView(QWidget *parent)
    : QWidget(parent)
{
    // The editor's minimum: the window keeps its size when the editor replaces this page.
    setMinimumSize(640, 520);
    auto *layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height equally, which keeps the bar and
    // label vertically centred.
    layout->addStretch();
    auto *progress = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes QProgressBar show activity instead of a percentage.
    progress->setRange(0, 0); // busy
    progress->setTextVisible(false);
    progress->setFixedWidth(220);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Typography::body());
    m_label->setText(L10n::text(L10nKeys::App::bootstrapChecking));
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void BootstrapCheckingView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_label->setText(L10n::text(L10nKeys::App::bootstrapChecking));
    QWidget::changeEvent(event);
}
