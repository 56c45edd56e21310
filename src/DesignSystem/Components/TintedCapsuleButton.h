#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

// A button drawn as a capsule in one colour: a leading symbol and a text in
// the caption font (medium weight), both in the tint, over the tint at 15 %
// opacity; the whole capsule takes the click. The tint is asked for at each
// paint, so it follows the appearance.
class TintedCapsuleButton : public QAbstractButton
{
    Q_OBJECT

public:
    using TintSource = std::function<QColor()>;

    explicit TintedCapsuleButton(QWidget *parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString &name);
    void setTint(TintSource tint);
    QColor tint() const;
    // The capsule's opacity as a whole (0 … 1), for appearing with an animation.
    double contentOpacity() const { return m_opacity; }
    void setContentOpacity(double opacity);
    // Padding above and below the label (left and right are 8).
    void setVerticalPadding(int padding);

    static constexpr int kHorizontalPadding = 8;
    static constexpr int kSpacing = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double iconSide() const;

    QString m_systemImage;
    TintSource m_tint;
    int m_verticalPadding = 3;
    double m_opacity = 1.0;
};
