/*
 * Declares a fixed-size badge that keeps just a letter and a store reference, and derives its
 * colours on request.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class ConfigStore;

// A letter on its group colour in an 18 x 18 capsule.
class SegmentGroupBadge : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentGroupBadge(const QString &letter, const ConfigStore *store = nullptr, QWidget *parent = nullptr);

    QString letter() const { return m_letter; }
    void setLetter(const QString &letter);
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Not owned; QPointer turns null if the store is destroyed before the badge.
    QPointer<const ConfigStore> m_store;
    QString m_letter;
};
