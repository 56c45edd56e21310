#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ConfigStore;

// The chip of a segment's group: the letter on its group colour, or the
// no-group word on the inset surface; 52 x 18 (48 x 18 compact).
class SegmentGroupTagContent : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentGroupTagContent(const ConfigStore *store = nullptr, QWidget *parent = nullptr);

    std::optional<QString> letter() const { return m_letter; }
    void setLetter(const std::optional<QString> &letter);
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    // The no-group text's font size after shrinking to fit (at most 20 %).
    double ungroupedFontSize() const;
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshTexts();

    QPointer<const ConfigStore> m_store;
    std::optional<QString> m_letter;
    bool m_compact = false;
};
