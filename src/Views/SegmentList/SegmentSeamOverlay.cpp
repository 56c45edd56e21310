#include "Views/SegmentList/SegmentSeamOverlay.h"

#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/SegmentListController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace Keys = L10nKeys::SegmentList;

SegmentSeamOverlay::SegmentSeamOverlay(SegmentListEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto make = [this](const L10nKey &key, const L10nKey &help) {
        auto *b = new QToolButton(this);
        b->setText(L10n::text(key));
        b->setToolTip(L10n::text(help));
        b->setFont(Typography::micro());
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFixedHeight(16);
        b->installEventFilter(this);
        return b;
    };
    m_keepUpper = make(Keys::mergeKeepUpper, Keys::deleteBackwardHelp);
    m_keepLower = make(Keys::mergeKeepLower, Keys::deleteForwardHelp);
    row->addStretch(1);
    row->addWidget(m_keepUpper);
    row->addWidget(m_keepLower);
    row->addStretch(1);
    SegmentListController *c = m_env.controller;
    connect(m_keepUpper, &QToolButton::clicked, this, [this, c] { c->requestMerge(m_index, 1); });
    connect(m_keepLower, &QToolButton::clicked, this, [this, c] { c->requestMerge(m_index, -1); });
}

void SegmentSeamOverlay::showSeam(int cutPointIndex, const QRect &rect)
{
    m_index = cutPointIndex;
    setGeometry(rect);
    show();
    raise();
}

bool SegmentSeamOverlay::hasFocusWithin() const
{
    return m_keepUpper->hasFocus() || m_keepLower->hasFocus();
}

bool SegmentSeamOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const bool upper = watched == m_keepUpper;
    if (upper || watched == m_keepLower) {
        const SegmentMergePreview preview = upper ? SegmentMergePreview::keepUpper : SegmentMergePreview::keepLower;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::FocusIn:
            m_env.controller->updateSeamPreview(m_index, preview);
            break;
        case QEvent::Leave:
        case QEvent::FocusOut:
            m_env.controller->updateSeamPreview(m_index, std::nullopt);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
