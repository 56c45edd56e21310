#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A small capsule label in one of five tones, with an optional leading symbol.
class Badge : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { neutral, active, success, warning, danger };

    explicit Badge(const QString &text = {}, const QString &systemImage = {}, Tone tone = Tone::neutral,
                   QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString systemImage() const { return m_systemImage; }
    Tone tone() const { return m_tone; }

    // Text-and-symbol colour and capsule fill of a tone (current scheme).
    static QColor textColor(Tone tone);
    static QColor fillColor(Tone tone);

    static constexpr int kHorizontalPadding = 8;
    static constexpr int kVerticalPadding = 3;
    static constexpr int kSpacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double iconSide() const;

    QString m_text;
    QString m_systemImage;
    Tone m_tone;
};
