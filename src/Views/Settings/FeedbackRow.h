#pragma once

#include "Models/Cloud/CloudFeedback.h"

#include <QColor>
#include <QWidget>

class FeedbackStatusBadge;
class QLabel;

// One earlier piece of feedback on the feedback page: category, status and
// time, the text as sent and, when the service answered, its reply on an
// inset panel. Texts from the service are shown as plain text.
class FeedbackRow : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackRow(const CloudFeedbackItem &item, QWidget *parent = nullptr);

    const CloudFeedbackItem &item() const { return m_item; }
    void setItem(const CloudFeedbackItem &item);

    static QString categoryLabel(qint64 category);
    static QString statusLabel(qint64 status);
    static QColor statusColor(qint64 status);
    // Seconds since 1970 UTC in the system's short date and time; "—" below 1.
    static QString timeText(qint64 seconds);

    QString shownCategory() const;
    QString shownStatus() const;
    QColor shownStatusColor() const;
    QString shownTime() const;
    bool showsReply() const;
    QString shownReply() const;
    // Empty when the reply has no time.
    QString shownReplyTime() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    CloudFeedbackItem m_item;
    QLabel *m_category = nullptr;
    FeedbackStatusBadge *m_status = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_content = nullptr;
    QWidget *m_replyPanel = nullptr;
    QLabel *m_replyTitle = nullptr;
    QLabel *m_reply = nullptr;
    QLabel *m_replyTime = nullptr;
};
