#pragma once

#include "DesignSystem/MotionAnimator.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class FocusRingOverlay;
class NumericLineEdit;
class QLabel;
class RepeatStepButton;

// The numeric stepper: minus, a centred number editor with an optional unit,
// plus. Typing keeps digits (and one point for reals); Return or the end of
// editing commits the typed number clamped to the range (a text that is not a
// number restores the value); the buttons step and repeat while held. The
// border turns to the warning colour while the typed number lies outside the
// range. Every commit and step is reported with `valueApplied`.
class NumberInputField : public QWidget
{
    Q_OBJECT

public:
    explicit NumberInputField(QWidget *parent = nullptr);

    // Real mode over [lower, upper] stepping by `step`.
    void setRange(double lower, double upper);
    void setStep(double step);
    void setSuffix(const QString &suffix);
    // Integer mode: digits only, values shown without decimals, applied
    // values rounded half away from zero.
    void setIntegerMode(bool integer);
    void setControlWidth(double width);
    void setError(bool error);

    // The bound value, read whenever the field is not being edited.
    double value() const { return m_value; }
    void setValue(double value);

    QString text() const { return m_text; }
    bool isFocused() const { return m_focused; }
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }

    double currentNumericValue() const;
    bool isAtLowerBound() const;
    bool isAtUpperBound() const;
    bool isTypingOutOfRange() const;
    QColor borderColor() const;
    double borderWidth() const;
    bool showsFocusRing() const;

    RepeatStepButton *minusButton() const { return m_minus; }
    RepeatStepButton *plusButton() const { return m_plus; }
    NumericLineEdit *editor() const { return m_editor; }

    // Width of the editor for the current range (monospaced digits, 13 px).
    double valueFieldWidth() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueApplied(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void commit();
    void applyStep(double delta);
    void apply(double v);
    void setText(const QString &text);
    void setFocused(bool focused);
    void refresh();
    void layoutChildren();

    double m_value = 0;
    double m_lower = 0;
    double m_upper = 100;
    double m_step = 1;
    QString m_suffix;
    bool m_integer = false;
    double m_width = 120;
    bool m_error = false;
    QString m_text;
    bool m_focused = false;
    bool m_skipBlurCommit = false;

    RepeatStepButton *m_minus = nullptr;
    RepeatStepButton *m_plus = nullptr;
    NumericLineEdit *m_editor = nullptr;
    QLabel *m_suffixLabel = nullptr;
    QPointer<FocusRingOverlay> m_ring;
    MotionAnimator m_focusAnim;
};
