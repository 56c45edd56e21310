/*
 * Combines two step buttons, a numeric editor and a unit label into one bounded number field.
 * Typing only changes m_text; the number is applied by commit, on Return or when the focus leaves,
 * while the step buttons apply theirs at once. Both ways go through apply, which stores m_value
 * and emits valueApplied, and then write the resulting text back to the editor. m_focused decides
 * whether the typed text or m_value counts as the current number. refresh brings buttons, ring and
 * colours up to date, and layoutChildren places the row.
 */
#include "DesignSystem/Components/NumberInputField.h"

#include "DesignSystem/Components/NumberInputLogic.h"
#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Components/RepeatStepButton.h"
#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10nKeys/AppField.h"
#include "Localization/LocalizationStore.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kHeight = 28;
constexpr int kButtonWidth = 26;

QFont editorFont()
{
    return Typography::numeric(Typography::system(13));
}
} // namespace

NumberInputField::NumberInputField(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_minus = new RepeatStepButton(QStringLiteral("minus"), L10nKeys::AppField::decrease, this);
    m_plus = new RepeatStepButton(QStringLiteral("plus"), L10nKeys::AppField::increase, this);
    m_editor = new NumericLineEdit(this);
    // m_integer is read at each call, so a change of mode needs no new sanitizer.
    m_editor->setSanitizer([this](const QString &t) { return NumberInputLogic::sanitize(t, m_integer); });
    m_suffixLabel = new QLabel(this);
    m_suffixLabel->setTextFormat(Qt::PlainText);
    m_suffixLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_suffixLabel->hide();

    connect(m_minus, &RepeatStepButton::stepped, this, [this] { applyStep(-m_step); });
    connect(m_plus, &RepeatStepButton::stepped, this, [this] { applyStep(m_step); });
    connect(m_editor, &NumericLineEdit::sanitizedTextEdited, this, [this](const QString &t) {
        // Typed text is kept but not applied yet; the refresh lets the border and the step buttons
        // follow it.
        m_text = t;
        refresh();
    });
    connect(m_editor, &NumericLineEdit::submitted, this, [this] {
        commit();
        // The end of editing that follows Return commits nothing more: the
        // typed text was just handled and a restored text must not apply.
        m_skipBlurCommit = true;
    });
    connect(m_editor, &NumericLineEdit::editingFocusChanged, this, &NumberInputField::setFocused);
    connect(&m_focusAnim, &MotionAnimator::valueChanged, this, [this](double v) {
        if (m_ring)
            m_ring->setOpacity(showsFocusRing() ? v : 0);
        update();
    });
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] {
        m_minus->refreshTexts();
        m_plus->refreshTexts();
    });
    setText(NumberInputLogic::format(m_value, m_integer));
    layoutChildren();
    refresh();
}

void NumberInputField::setRange(double lower, double upper)
{
    m_lower = lower;
    // Keeps the range from turning inside out: limits of 10 and 5 become 10 and 10. The current
    // value is not clamped here.
    m_upper = std::max(lower, upper);
    layoutChildren();
    refresh();
}

void NumberInputField::setStep(double step)
{
    m_step = step;
}

void NumberInputField::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    m_suffixLabel->setText(suffix);
    m_suffixLabel->setVisible(!suffix.isEmpty());
    layoutChildren();
}

void NumberInputField::setIntegerMode(bool integer)
{
    m_integer = integer;
    // Only the shown text is formatted again, and not under the user's hands. The layout follows
    // because the editor's width is measured from the formatted limits.
    if (!m_focused)
        setText(NumberInputLogic::format(m_value, m_integer));
    layoutChildren();
}

void NumberInputField::setControlWidth(double width)
{
    m_width = width;
    updateGeometry();
    resize(sizeHint());
    layoutChildren();
}

void NumberInputField::setError(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    refresh();
}

void NumberInputField::setValue(double value)
{
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (m_integer)
        value = double(std::llround(value));
    m_value = value;
    // While the user types, the text is theirs.
    if (!m_focused)
        setText(NumberInputLogic::format(value, m_integer));
    refresh();
}

void NumberInputField::setText(const QString &text)
{
    m_text = text;
    m_editor->setExternalText(text);
    refresh();
}

double NumberInputField::currentNumericValue() const
{
    // During typing the typed number counts, so with a value of 5 and 12 in the editor a step
    // starts from 12. Text that is not a number falls back to m_value.
    if (m_focused) {
        if (const auto n = NumberInputLogic::parseNumber(NumberInputLogic::trimmed(m_text)))
            return *n;
    }
    return m_value;
}

bool NumberInputField::isAtLowerBound() const
{
    return currentNumericValue() <= m_lower;
}

bool NumberInputField::isAtUpperBound() const
{
    return currentNumericValue() >= m_upper;
}

bool NumberInputField::isTypingOutOfRange() const
{
    return NumberInputLogic::isTypingOutOfRange(m_focused, m_text, m_lower, m_upper);
}

QColor NumberInputField::borderColor() const
{
    // An error outranks a number out of range, which outranks focus; borderWidth tests in the same
    // order so that colour and width belong together.
    if (m_error)
        return Palette::danger();
    if (isTypingOutOfRange())
        return Palette::warning();
    if (m_focused)
        return Palette::active();
    return Palette::fieldBorder();
}

double NumberInputField::borderWidth() const
{
    if (m_error)
        return 1.5;
    if (isTypingOutOfRange())
        return 1;
    return m_focused ? 1.5 : 1;
}

bool NumberInputField::showsFocusRing() const
{
    // With or without an error, the ring needs the focus and a typed number that is not out of
    // range.
    if (m_error)
        return m_focused && !isTypingOutOfRange();
    if (isTypingOutOfRange())
        return false;
    return m_focused;
}

void NumberInputField::apply(double v)
{
    // The bound value follows what is applied (integer mode rounds).
    m_value = m_integer ? double(std::llround(v)) : v;
    Q_EMIT valueApplied(v);
}

void NumberInputField::commit()
{
    // An empty result.applied leaves the value alone and emits nothing, but the editor still gets
    // result.text, which replaces what was typed.
    const auto result = NumberInputLogic::commit(m_text, m_value, m_lower, m_upper, m_integer);
    if (result.applied)
        apply(*result.applied);
    setText(result.text);
}

void NumberInputField::applyStep(double delta)
{
    const double v = NumberInputLogic::step(currentNumericValue(), delta, m_lower, m_upper, m_step);
    apply(v);
    // Unlike setValue, a step replaces the text even while the user is typing, since it was
    // computed from that text.
    setText(NumberInputLogic::format(v, m_integer));
}

void NumberInputField::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    // Changed before commit runs, so that the refresh inside it judges the limits by m_value and
    // no longer by the typed text.
    m_focused = focused;
    // The ring is made at the first focus that finds a parent widget, and then kept. Its colour
    // callback reads m_error and the scheme when called, so an error set later needs no new ring.
    if (focused && !m_ring && parentWidget()) {
        m_ring = FieldChrome::createHalo(this,
                                         [this] { return FieldChrome::haloColor(m_error, Palette::currentScheme()); });
    }
    if (!focused) {
        if (!m_skipBlurCommit)
            commit();
        // The skip holds for one focus loss only; the next one commits again.
        m_skipBlurCommit = false;
    }
    m_focusAnim.animateTo(focused ? 1 : 0, Motion::highlight());
    refresh();
}

void NumberInputField::refresh()
{
    m_minus->setStepEnabled(!isAtLowerBound());
    m_plus->setStepEnabled(!isAtUpperBound());
    // Needed besides the animation, because an error or a number out of range can change the ring
    // while the animation stands still.
    if (m_ring)
        m_ring->setOpacity(showsFocusRing() ? m_focusAnim.value() : 0);
    QPalette p = m_editor->palette();
    FieldChrome::applyEditorColors(p);
    m_editor->setPalette(p);
    Foreground::set(m_suffixLabel, Palette::textTertiary());
    update();
}

double NumberInputField::valueFieldWidth() const
{
    const QFontMetricsF fm(editorFont());
    const double a = std::ceil(fm.horizontalAdvance(NumberInputLogic::format(m_upper, m_integer)));
    const double b = std::ceil(fm.horizontalAdvance(NumberInputLogic::format(m_lower, m_integer)));
    // The wider of the two limits sets the width, so the editor does not change size while the
    // value moves. If that limit measures 24 px, the editor wants 40.
    return std::max(24.0, std::max(a, b) + 16);
}

QSize NumberInputField::sizeHint() const
{
    return QSize(int(m_width), int(kHeight));
}

void NumberInputField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NumberInputField::layoutChildren()
{
    // Changing the size can call this method again through resizeEvent. The second call sets the
    // same size, which sends no further resize, so it ends there.
    setFixedSize(int(m_width), int(kHeight));
    m_editor->setFont(editorFont());
    m_suffixLabel->setFont(Typography::system(11.5));
    m_minus->move(0, 0);
    m_plus->move(width() - kButtonWidth, 0);
    // The value area between the dividers: editor and suffix centred as a row.
    const double areaLeft = kButtonWidth + 1 + 4;
    const double areaRight = width() - kButtonWidth - 1 - 4;
    const double available = areaRight - areaLeft;
    double suffixWidth = 0;
    if (!m_suffix.isEmpty())
        suffixWidth = std::ceil(QFontMetricsF(m_suffixLabel->font()).horizontalAdvance(m_suffix));
    // In a narrow field the number keeps its room first; the unit gets what is
    // left and is elided rather than drawn under the plus button.
    const double suffixRoom = m_suffix.isEmpty() ? 0 : 3 + suffixWidth;
    // At a width of 120 the area is 58 px: a number wanting 40 and a unit of 20 give the editor 35
    // and the unit its full 20. At a width of 90 only 28 px are left: the editor keeps 24 and the
    // unit gets 1.
    const double editorWidth =
        std::min(valueFieldWidth(), std::max(std::min(24.0, available), available - suffixRoom));
    const double shownSuffixWidth = m_suffix.isEmpty() ? 0 : std::max(0.0, std::min(suffixWidth, available - editorWidth - 3));
    const double rowWidth = editorWidth + (m_suffix.isEmpty() ? 0 : 3 + shownSuffixWidth);
    // Spare room is split evenly on both sides; a row that fills the area starts at its left edge.
    const double x = areaLeft + std::max(0.0, (available - rowWidth) / 2.0);
    m_editor->setGeometry(int(x), int((kHeight - 18) / 2), int(editorWidth), 18);
    if (!m_suffix.isEmpty()) {
        // Baselines of the 13 px number and the 11.5 px suffix line up.
        const QFontMetricsF big(editorFont()), small(m_suffixLabel->font());
        // In a vertically centred line the baseline lies half of ascent minus descent below the
        // middle. With 13 and 4 against 11 and 3 that is 4.5 and 4, so the suffix moves down by
        // 0.5.
        const double offset = 0.5 * ((big.ascent() - big.descent()) - (small.ascent() - small.descent()));
        const double h = std::ceil(small.height());
        // Always starts from m_suffix, not from the label's text, so a field that grows wider
        // shows the whole unit again.
        m_suffixLabel->setText(shownSuffixWidth < suffixWidth
                                   ? small.elidedText(m_suffix, Qt::ElideRight, shownSuffixWidth)
                                   : m_suffix);
        m_suffixLabel->setGeometry(int(x + editorWidth + 3), int((kHeight - h) / 2 + offset),
                                   int(std::floor(shownSuffixWidth)), int(h));
    }
}

void NumberInputField::mousePressEvent(QMouseEvent *event)
{
    // A tap anywhere on the value area focuses the editor.
    const double x = event->position().x();
    if (x > kButtonWidth && x < width() - kButtonWidth)
        m_editor->requestFocus();
    QWidget::mousePressEvent(event);
}

void NumberInputField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void NumberInputField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
    p.fillPath(shape, Palette::surfaceField());
    // Keeps the dividers within the rounded shape. The clip is lifted before the border is drawn,
    // or it could cut into the stroke.
    p.setClipPath(shape);
    p.fillRect(QRectF(kButtonWidth, 0, 1, r.height()), Palette::separator());
    p.fillRect(QRectF(r.width() - kButtonWidth - 1, 0, 1, r.height()), Palette::separator());
    p.setClipping(false);
    FieldChrome::strokeBorder(p, r, borderColor(), borderWidth());
}
