#pragma once

#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/SymbolCrossFade.h"
#include "Models/ColorAppearance.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

class FocusRingOverlay;
class SpinnerAnimation;

// The application's button: a custom-painted rounded control in one of five
// variants, three sizes and three shapes, with hover, press and keyboard-focus
// looks animated by Motion.button (at once under reduce motion). Its label is
// a title with an optional leading symbol that turns into a spinner while
// loading.
//
//     auto *save = new AppButton(L10n::text(L10nKeys::Common::save), AppButtonStyle::primary());
//     connect(save, &QAbstractButton::clicked, ...);
class AppButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit AppButton(QWidget *parent = nullptr);
    explicit AppButton(const QString &title, const AppButtonStyle &style = AppButtonStyle::secondary(),
                       QWidget *parent = nullptr);

    const AppButtonStyle &buttonStyle() const { return m_style; }
    void setButtonStyle(const AppButtonStyle &style);

    // The leading symbol: a freedesktop icon name or a symbol of AppIcons
    // (empty: none). The icon shape shows only the symbol. A change from one
    // symbol to another cross-fades while the button is on screen.
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString &name);
    // True while the previous symbol is still fading out.
    bool isReplacingSymbol() const { return m_symbolFade.isReplacing(); }

    // Shows a spinner in place of the symbol, in the same square. It turns
    // only while the button is on screen.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    bool isSpinning() const;

    bool isHovering() const { return m_hovering; }
    // Focus that came from the keyboard (Tab, Backtab, a shortcut): shows the ring.
    bool hasKeyboardFocus() const { return m_keyboardFocus; }

    // The look of the control body for a state; the link variant has a
    // look of its own (see linkForeground).
    static AppButtonLook look(const AppButtonStyle &style, const AppButtonState &state);
    static QColor linkForeground(bool enabled);

    // The label font for a style.
    static QFont labelFont(const AppButtonStyle &style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void init();
    void setHovering(bool hovering);
    void paintControl(QPainter &p);
    void paintLink(QPainter &p);
    void paintLabel(QPainter &p, const QRectF &rect, const QColor &foreground, const QColor &tint);
    QSizeF labelSize() const;
    void updateRing();

    AppButtonStyle m_style;
    QString m_systemImage;
    SymbolCrossFade m_symbolFade{this};
    bool m_loading = false;
    bool m_hovering = false;
    bool m_cursorPushed = false;
    MotionAnimator m_hoverAnim;
    MotionAnimator m_pressAnim;
    MotionAnimator m_focusAnim;
    SpinnerAnimation *m_spinner = nullptr;
    QPointer<FocusRingOverlay> m_ring;
    bool m_keyboardFocus = false;
};
