/*
 * Shows one feedback item: category, status and time in a header, the message below, and the
 * reply, if there is one, in an inset panel. The constructor builds the labels and refresh() fills
 * them from m_item; a new item or a language change runs through refresh() again, while a palette
 * change reapplies only the colours. The getters named shown... report what the widgets hold, not
 * what the item says.
 */
#include "Views/Settings/FeedbackRow.h"

#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Feedback.h"
#include "Localization/LocalizationStore.h"
#include "Views/Settings/FeedbackStatusBadge.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Feedback;

// Feedback and replies are the user's own words: they can be selected and copied.
QLabel *selectable(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FeedbackRow::FeedbackRow(const CloudFeedbackItem &item, QWidget *parent) : QWidget(parent), m_item(item)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_category = plainLabel(semibold(Typography::body()), this);
    m_status = new FeedbackStatusBadge(this);
    m_time = plainLabel(Typography::caption(), this);
    header->addWidget(m_category);
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_time);
    column->addLayout(header);

    m_content = selectable(plainLabel(Typography::body(), this));
    m_content->setWordWrap(true);
    column->addWidget(m_content);

    m_replyPanel = new QWidget(this);
    auto *reply = new QVBoxLayout(m_replyPanel);
    // These margins are part of the panel's geometry, so the background drawn in paintEvent()
    // extends 10 pixels beyond the reply text on each side.
    reply->setContentsMargins(10, 10, 10, 10);
    reply->setSpacing(4);
    m_replyTitle = plainLabel(semibold(Typography::caption()), m_replyPanel);
    m_reply = selectable(plainLabel(Typography::body(), m_replyPanel));
    m_reply->setWordWrap(true);
    m_replyTime = plainLabel(Typography::micro(), m_replyPanel);
    reply->addWidget(m_replyTitle);
    reply->addWidget(m_reply);
    reply->addWidget(m_replyTime);
    column->addWidget(m_replyPanel);

    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &FeedbackRow::refresh);
    refresh();
}

void FeedbackRow::setItem(const CloudFeedbackItem &item)
{
    // An equal item ends here without touching a label.
    if (m_item == item)
        return;
    m_item = item;
    refresh();
}

// A code without a case of its own, such as 0 or 7, is shown as "other" and not treated as an
// error.
QString FeedbackRow::categoryLabel(qint64 category)
{
    switch (category) {
    case 1: return L10n::text(K::categorySuggestion);
    case 2: return L10n::text(K::categoryIssue);
    case 3: return L10n::text(K::categoryBilling);
    default: return L10n::text(K::categoryOther);
    }
}

// Codes other than 1, 2 and 50 read as closed. statusColor() switches on the same codes, so a new
// status needs a case in both.
QString FeedbackRow::statusLabel(qint64 status)
{
    switch (status) {
    case 1: return L10n::text(K::statusPending);
    case 2: return L10n::text(K::statusProcessing);
    case 50: return L10n::text(K::statusReplied);
    default: return L10n::text(K::statusClosed);
    }
}

QColor FeedbackRow::statusColor(qint64 status)
{
    switch (status) {
    case 1: return Palette::textSecondary();
    case 2: return Palette::warning();
    case 50: return Palette::success();
    default: return Palette::textTertiary();
    }
}

QString FeedbackRow::timeText(qint64 seconds)
{
    // Zero and negative values mean no time is known; without this test, 0 would show as a date at
    // the start of 1970.
    if (seconds < 1)
        return QStringLiteral("—");
    // The system's locale, not the interface language: times read as the rest of the desktop shows them.
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), QLocale::ShortFormat);
}

QString FeedbackRow::shownCategory() const { return m_category->text(); }
QString FeedbackRow::shownStatus() const { return m_status->text(); }
QColor FeedbackRow::shownStatusColor() const { return m_status->color(); }
QString FeedbackRow::shownTime() const { return m_time->text(); }
// isHidden() reports the flag set by refresh(). isVisible() would be false for as long as the
// row's window is not shown, even with a reply present.
bool FeedbackRow::showsReply() const { return !m_replyPanel->isHidden(); }
QString FeedbackRow::shownReply() const { return showsReply() ? m_reply->text() : QString(); }
QString FeedbackRow::shownReplyTime() const
{
    // The time label has its own hidden flag, which stays unset when only the panel around it is
    // hidden, so both are tested.
    return !showsReply() || m_replyTime->isHidden() ? QString() : m_replyTime->text();
}

void FeedbackRow::refresh()
{
    m_category->setText(categoryLabel(m_item.category));
    m_status->setStatus(statusLabel(m_item.status), statusColor(m_item.status));
    m_time->setText(timeText(m_item.createAt));
    Foreground::set(m_time, Palette::textTertiary());
    m_content->setText(m_item.content);

    // A reply of only white space counts as none and hides the panel. Otherwise the text is shown
    // untrimmed, as it came.
    const bool hasReply = m_item.replyContent && !m_item.replyContent->trimmed().isEmpty();
    m_replyPanel->setHidden(!hasReply);
    m_replyTitle->setText(L10n::text(K::historyReply));
    Foreground::set(m_replyTitle, Palette::textSecondary());
    m_reply->setText(hasReply ? *m_item.replyContent : QString());
    // A reply can lack a time: an absent repliedAt, or one of 0, hides this label and leaves the
    // rest of the panel in place.
    const bool hasReplyTime = m_item.repliedAt && *m_item.repliedAt >= 1;
    m_replyTime->setHidden(!hasReplyTime);
    m_replyTime->setText(hasReplyTime ? timeText(*m_item.repliedAt) : QString());
    Foreground::set(m_replyTime, Palette::textTertiary());
    // The panel's background is painted by this widget, so the row itself must repaint when the
    // panel appears or goes.
    update();
}

void FeedbackRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The badge was handed a finished colour from the old palette, so it must be given the new
        // one; its text stays the same.
        m_status->setStatus(statusLabel(m_item.status), statusColor(m_item.status));
        Foreground::set(m_time, Palette::textTertiary());
        Foreground::set(m_replyTitle, Palette::textSecondary());
        Foreground::set(m_replyTime, Palette::textTertiary());
    }
    QWidget::changeEvent(event);
}

// Draws the rounded background behind the reply. The panel's geometry is in this row's
// coordinates, and Qt paints child widgets over their parent, so the reply labels end up on top.
void FeedbackRow::paintEvent(QPaintEvent *)
{
    if (m_replyPanel->isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surfaceInset());
    painter.drawRoundedRect(QRectF(m_replyPanel->geometry()), 6, 6);
}
