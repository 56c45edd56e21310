/*
 * Wraps one inner editor, a line edit or a multi-line one, in a painted field with an optional
 * leading symbol, a unit and a trailing button. The field keeps its own copy of the text: typing
 * and setText both pass through m_text, and comparing with it stops a change from echoing back.
 * Disabled and read-only are flags of the field, which refreshEditability carries to the children.
 * Colours come from static functions of a State that is collected anew for each paint. build()
 * runs once at the end of the constructor, and the setters rely on the children it made.
 */
#include "DesignSystem/Components/AppTextField.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/MultilineTextEditor.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/AppField.h"
#include "Localization/L10nKeys/SubtitleList.h"
#include "Localization/LocalizationStore.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The small symbol button at the end of a field (reveal, clear).
class FieldTrailingButton : public QAbstractButton
{
public:
    FieldTrailingButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(14, 16);
        // A click leaves the focus in the editor, and Tab passes the button by.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        connect(&m_hoverAnim, &MotionAnimator::valueChanged, this, [this] { update(); });
    }

    // Keeps a pointer to the text key and not the translated text, so that refreshHelp can
    // translate again after a change of language. The key has to outlive the button.
    void setSymbol(const QString &symbol, const L10nKey *help)
    {
        m_symbol = symbol;
        m_help = help;
        refreshHelp();
        update();
    }
    void refreshHelp()
    {
        if (!m_help)
            return;
        setToolTip(L10n::text(*m_help));
        setAccessibleName(L10n::text(*m_help));
    }
    QString symbol() const { return m_symbol; }

protected:
    void enterEvent(QEnterEvent *e) override
    {
        m_hoverAnim.animateTo(1, Motion::highlight());
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        m_hoverAnim.animateTo(0, Motion::highlight());
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor rest = Palette::textTertiary();
        const QColor hover = Palette::textPrimary();
        const double t = isEnabled() ? m_hoverAnim.value() : 0.0;
        // Mixes the three colour channels one by one; a channel at 0.4 at rest and 0.8 under the
        // pointer is 0.6 at t = 0.5. The alpha is not mixed and comes out as 1.
        QColor c = QColor::fromRgbF(float(rest.redF() + (hover.redF() - rest.redF()) * t),
                                    float(rest.greenF() + (hover.greenF() - rest.greenF()) * t),
                                    float(rest.blueF() + (hover.blueF() - rest.blueF()) * t));
        if (!isEnabled())
            c = Palette::withOpacity(rest, 0.6);
        AppIcons::paint(p, rect(), m_symbol, 12, c);
    }

private:
    QString m_symbol;
    const L10nKey *m_help = nullptr;
    MotionAnimator m_hoverAnim;
};

} // namespace

AppTextField::Metrics AppTextField::metrics(Size size)
{
    switch (size) {
    case Size::regular: return {28, 8, 13, 12};
    case Size::compact: return {24, 6, 12.5, 11};
    case Size::mini: return {22, 6, 12, 10};
    }
    // Takes the regular values for anything outside the enumeration.
    return {28, 8, 13, 12};
}

// Read-only is tested first, so a field that is both read-only and disabled looks read-only.
QColor AppTextField::backgroundColor(const State &s)
{
    if (s.readOnly)
        return Qt::transparent;
    if (s.disabled)
        return Palette::surfaceInset();
    return Palette::surfaceField();
}

// The first match wins: an error hides the focus colour, and focus hides the hover colour.
// borderWidth and the blend in paintEvent count on this order.
QColor AppTextField::borderColor(const State &s)
{
    if (s.readOnly)
        return Qt::transparent;
    if (s.disabled)
        return Palette::separator();
    if (s.error)
        return Palette::danger();
    if (s.focused)
        return Palette::active();
    if (s.hovering)
        return Palette::fieldBorderHover();
    return Palette::fieldBorder();
}

// The thicker line goes with the error and focus colours only. A disabled field with an error gets
// 1.0, which fits the separator colour that borderColor picks for it.
double AppTextField::borderWidth(const State &s)
{
    return (s.focused || s.error) && !s.readOnly && !s.disabled ? 1.5 : 1.0;
}

// Looks only at the error flag: whether the halo shows at all is left to its opacity, which
// follows the focus animation.
QColor AppTextField::focusRingColor(const State &s, ColorAppearance scheme)
{
    return FieldChrome::haloColor(s.error, scheme);
}

AppTextField::AppTextField(const QString &placeholder, Kind kind, Size size, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_size(size), m_placeholder(placeholder)
{
    setAttribute(Qt::WA_Hover);
    // The wrapper itself takes no focus; the inner editor does and reports it through
    // setEditorFocused.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_hoverAnim, &MotionAnimator::valueChanged, this, [this] { update(); });
    // The halo is a separate widget made at the first focus, so it may still be missing when a
    // value arrives.
    connect(&m_focusAnim, &MotionAnimator::valueChanged, this, [this](double v) {
        if (m_ring)
            m_ring->setOpacity(v);
        update();
    });
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] {
        // A static cast, since the button class has no Q_OBJECT macro and qobject_cast needs one.
        // It holds because build() puts nothing else into m_trailing, which stays null for fields
        // without a trailing button.
        if (auto *b = static_cast<FieldTrailingButton *>(m_trailing))
            b->refreshHelp();
    });
    build();
}

void AppTextField::build()
{
    const Metrics m = metrics(m_size);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(6);
    const bool multi = m_kind == Kind::multiline;
    // The 6 px above and below a multi-line editor are the 12 that sizeHint adds to its height.
    m_row->setContentsMargins(int(m.horizontalPadding), multi ? 6 : 0, int(m.horizontalPadding), multi ? 6 : 0);
    const Qt::Alignment va = multi ? Qt::AlignTop : Qt::AlignVCenter;

    m_leading = new QLabel(this);
    m_leading->setFixedWidth(int(m.iconSize + 2));
    if (multi)
        m_leading->setFixedHeight(int(m.height));
    m_leading->setAlignment(Qt::AlignCenter);
    // Hidden until a symbol is set; a layout gives a hidden widget neither room nor spacing.
    m_leading->hide();
    m_row->addWidget(m_leading, 0, va);

    if (multi) {
        m_multi = new MultilineTextEditor(this);
        m_multi->setFixedHeight(int(m_multilineHeight));
        m_multi->setPlaceholderText(m_placeholder);
        connect(m_multi, &MultilineTextEditor::textEdited, this, [this](const QString &t) {
            // setText stores the new text before it hands it to the editor, so an echo of that
            // text ends here and is not announced as an edit.
            if (m_text == t)
                return;
            m_text = t;
            Q_EMIT textChanged(t);
        });
        connect(m_multi, &MultilineTextEditor::editingFocusChanged, this, &AppTextField::setEditorFocused);
        m_row->addWidget(m_multi, 1, va);
    } else {
        m_line = new SingleLineTextField(this);
        m_line->setFontSize(m.fontSize);
        m_line->setPlaceholderText(m_placeholder);
        m_line->setAlignment(m_alignment | Qt::AlignVCenter);
        if (m_kind == Kind::secure)
            m_line->setEchoMode(QLineEdit::Password);
        // QLineEdit emits textChanged for changes made by code as well as for typing, so the
        // comparison below is what tells them apart.
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString &t) {
            if (m_text == t)
                return;
            m_text = t;
            refreshTrailing();
            Q_EMIT textChanged(t);
        });
        connect(m_line, &SingleLineTextField::submitted, this, &AppTextField::submitted);
        connect(m_line, &SingleLineTextField::editingFocusChanged, this, &AppTextField::setEditorFocused);
        m_row->addWidget(m_line, 1, va);
    }

    m_unitLabel = new QLabel(this);
    m_unitLabel->setTextFormat(Qt::PlainText);
    m_unitLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_unitLabel->hide();
    m_row->addWidget(m_unitLabel, 0, va);

    if (m_kind == Kind::secure || m_kind == Kind::search) {
        auto *button = new FieldTrailingButton(this);
        m_trailing = button;
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_kind == Kind::secure) {
                toggleReveal();
            } else {
                // setText emits nothing, so the cleared text has to be announced by hand. The
                // focus then goes to the editor, ready for the next search.
                setText(QString());
                Q_EMIT textChanged(m_text);
                requestFocus();
            }
        });
        m_row->addWidget(button, 0, va);
    }
    // Brings the new children in line with the field's flags and the present colours; from here on
    // the setters call these again as needed.
    refreshTrailing();
    refreshEditability();
    restyle();
}

void AppTextField::restyle()
{
    const Metrics m = metrics(m_size);
    if (!m_leadingSymbol.isEmpty()) {
        // The symbol is a finished picture with its colour and pixel ratio baked in, so it has to
        // be made again when the palette changes.
        m_leading->setPixmap(AppIcons::tinted(m_leadingSymbol, m.iconSize, Palette::textTertiary(), devicePixelRatioF()));
    }
    Foreground::set(m_unitLabel, Palette::textTertiary());
    m_unitLabel->setFont(Typography::system(11.5));
    if (m_multi) {
        m_multi->setEditorFont(m_multilineStyle == MultilineStyle::prose ? Typography::system(13)
                                                                        : Typography::monospaced(Typography::system(12)));
    }
    update();
}

// Does not emit textChanged; the signal is kept for edits made in the field. Setting the text it
// already has does nothing.
void AppTextField::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    if (m_line)
        m_line->setExternalText(text);
    if (m_multi)
        m_multi->setExternalText(text);
    // The editor's handler returns early for a text that is already stored, so the clear button is
    // shown or hidden from here.
    refreshTrailing();
}

void AppTextField::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    if (m_line)
        m_line->setPlaceholderText(placeholder);
    if (m_multi)
        m_multi->setPlaceholderText(placeholder);
    // A new placeholder can need another width, so the fit is made again with the width asked for
    // at first, not with the one that came out.
    if (m_fitsPlaceholder)
        setWidthFittingPlaceholder(m_fittedWidth);
}

// With a width the field is fixed to it, or to the fitting width if that is larger: 120 asked for
// and 150 needed gives 150. Without one the field may grow from the fitting width. The symbol and
// unit are measured as they are at this moment, so they should be set first.
void AppTextField::setWidthFittingPlaceholder(std::optional<int> width)
{
    m_fitsPlaceholder = true;
    m_fittedWidth = width;
    const int fitting = placeholderFittingWidth();
    if (width) {
        setFixedWidth(std::max(*width, fitting));
    } else {
        // An earlier call with a width has fixed the maximum too, so it is lifted before the field
        // may grow.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumWidth(fitting);
    }
}

void AppTextField::setMultilineStyle(MultilineStyle style)
{
    m_multilineStyle = style;
    restyle();
}

void AppTextField::setMultilineHeight(double height)
{
    m_multilineHeight = height;
    if (m_multi)
        m_multi->setFixedHeight(int(height));
    updateGeometry();
}

void AppTextField::setLeadingSymbol(const QString &symbol)
{
    m_leadingSymbol = symbol;
    m_leading->setVisible(!symbol.isEmpty());
    restyle();
}

void AppTextField::setUnit(const QString &unit)
{
    m_unit = unit;
    m_unitLabel->setText(unit);
    m_unitLabel->setVisible(!unit.isEmpty());
}

void AppTextField::setTextAlignment(Qt::Alignment alignment)
{
    // Keeps only the horizontal part, as the line stays centred vertically: right with top becomes
    // right. A multi-line field stores the value but does not use it.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    if (m_line)
        m_line->setAlignment(m_alignment | Qt::AlignVCenter);
}

// The widget itself stays enabled; the state is a flag that the painting, the hover tracking and
// the children's settings read.
void AppTextField::setFieldDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    if (disabled && m_hovering) {
        // Hover is not tracked while disabled; the flag keeps its value.
    }
    refreshEditability();
    update();
}

void AppTextField::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    refreshEditability();
    update();
}

void AppTextField::setError(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    update();
    // The halo takes its colour from a callback on this field's state, but it is another widget,
    // so repainting the field does not repaint it.
    if (m_ring)
        m_ring->update();
}

void AppTextField::setTakesTabFocus(bool takes)
{
    if (m_takesTabFocus == takes)
        return;
    m_takesTabFocus = takes;
    refreshEditability();
}

void AppTextField::refreshEditability()
{
    const bool editable = !m_disabled && !m_readOnly;
    if (m_line) {
        m_line->setReadOnly(!editable); // stays selectable
        // A line that cannot be edited leaves the Tab order but still takes focus by a click, so
        // that its text can be selected and copied.
        m_line->setFocusPolicy(editable && m_takesTabFocus ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (m_multi)
        m_multi->setReadOnly(!editable);
    if (m_trailing)
        m_trailing->setEnabled(editable);
}

void AppTextField::refreshTrailing()
{
    if (!m_trailing)
        return;
    auto *button = static_cast<FieldTrailingButton *>(m_trailing);
    if (m_kind == Kind::secure) {
        // Symbol and help text name what a click will do, not the present state: a revealed secret
        // shows the crossed-out eye and the hint to hide it.
        button->setSymbol(m_revealsSecure ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                          m_revealsSecure ? &L10nKeys::AppField::hideSecret : &L10nKeys::AppField::showSecret);
        button->show();
    } else if (m_kind == Kind::search) {
        button->setSymbol(QStringLiteral("xmark.circle.fill"), &L10nKeys::SubtitleList::searchClear);
        // With no text there is nothing to clear.
        button->setVisible(!m_text.isEmpty());
    }
}

void AppTextField::toggleReveal()
{
    // The toggle ends editing; the editor comes back unfocused in the other form.
    if (m_line && m_line->hasFocus())
        m_line->clearFocus();
    m_revealsSecure = !m_revealsSecure;
    if (m_line)
        m_line->setEchoMode(m_revealsSecure ? QLineEdit::Normal : QLineEdit::Password);
    refreshTrailing();
}

QAbstractButton *AppTextField::trailingButton() const
{
    // isHidden is true only for a widget hidden by itself, while isVisible would also be false as
    // long as the window is not shown.
    return m_trailing && !m_trailing->isHidden() ? m_trailing : nullptr;
}

bool AppTextField::isFocused() const
{
    return m_editorFocused;
}

AppTextField::State AppTextField::state() const
{
    // The values are matched by position: disabled, read-only, error, focused, hovering.
    return State{m_disabled, m_readOnly, m_error, isFocused(), m_hovering};
}

void AppTextField::requestFocus()
{
    // There is a line edit only in the single-line kinds, so the call does nothing for a
    // multi-line field.
    if (!m_line || m_disabled || m_readOnly)
        return;
    // A QLineEdit selects all its text when focus comes by Tab or a shortcut; with the mouse
    // reason it leaves the selection alone.
    m_line->setFocus(Qt::MouseFocusReason);
}

void AppTextField::setEditorFocused(bool focused)
{
    if (m_editorFocused == focused)
        return;
    m_editorFocused = focused;
    // Made at the first focus and kept, so losing the focus only fades it out. Its colour is asked
    // for through the callback, so a later error or change of scheme is taken up without making a
    // new halo.
    if (focused && !m_ring && parentWidget()) {
        m_ring = FieldChrome::createHalo(this, [this] { return focusRingColor(state(), Palette::currentScheme()); });
    }
    m_focusAnim.animateTo(focused ? 1 : 0, Motion::highlight());
    update();
    Q_EMIT focusChanged(focused);
}

QSize AppTextField::sizeHint() const
{
    const Metrics m = metrics(m_size);
    if (m_kind == Kind::multiline)
        return QSize(200, std::max(60, int(m_multilineHeight) + 12));
    return QSize(200, int(m.height));
}

// Adds up the row's margins, the parts beside the editor and the placeholder's own width. Returns
// 0 for a multi-line field, where nothing is measured.
int AppTextField::placeholderFittingWidth() const
{
    if (!m_line)
        return 0;
    const QMargins row = m_row->contentsMargins();
    int width = row.left() + row.right();
    const QWidget *parts[] = {m_leading, m_unitLabel, m_trailing};
    for (const QWidget *part : parts) {
        // Each part that is not hidden adds its width and one spacing; the trailing button counts
        // 14 + 6 = 20. An empty search field leaves out its hidden clear button, which is right
        // for a placeholder, as that shows only while there is no text.
        if (part && !part->isHidden())
            width += std::max(part->minimumWidth(), part->sizeHint().width()) + m_row->spacing();
    }
    // A line edit paints its text inside its text margins and 2 px more on
    // either side, and elides it when it is a fraction of a pixel too wide.
    const QMargins text = m_line->textMargins();
    width += text.left() + text.right() + 2 * 2;
    // Rounded up with one pixel to spare: a text 100.3 px wide counts as 101 + 1 = 102.
    return width + int(std::ceil(QFontMetricsF(m_line->font()).horizontalAdvance(m_placeholder))) + 1;
}

QSize AppTextField::minimumSizeHint() const
{
    // A layout may squeeze the width far below the hint of 200, but not the height.
    return QSize(40, sizeHint().height());
}

void AppTextField::enterEvent(QEnterEvent *event)
{
    if (!m_disabled && !m_readOnly) {
        m_hovering = true;
        m_hoverAnim.animateTo(1, Motion::highlight());
    }
    QWidget::enterEvent(event);
}

void AppTextField::leaveEvent(QEvent *event)
{
    if (!m_disabled && !m_readOnly) {
        m_hovering = false;
        m_hoverAnim.animateTo(0, Motion::highlight());
    }
    QWidget::leaveEvent(event);
}

void AppTextField::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the margins, the symbol or the unit arrive here and move the focus to the editor,
    // so the whole field acts as the click target.
    if (m_kind != Kind::multiline && !m_disabled && !m_readOnly)
        requestFocus();
    QWidget::mousePressEvent(event);
}

void AppTextField::changeEvent(QEvent *event)
{
    // The painted parts look up their colours on each paint; the symbol's picture and the unit's
    // colour are set in advance and need this call.
    if (event->type() == QEvent::ApplicationPaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void AppTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    State s = state();
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor(s));
    p.drawRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);

    // Blend the hover border in with the highlight animation.
    QColor border = borderColor(s);
    // Only a field in its plain state blends. The other states have one border colour whatever the
    // pointer does, and they switch to it at once.
    if (!s.focused && !s.error && !s.disabled && !s.readOnly) {
        // Two copies of the state that differ in the hover flag alone, so borderColor remains the
        // one place that picks the colours.
        State rest = s;
        rest.hovering = false;
        State hover = s;
        hover.hovering = true;
        const QColor a = borderColor(rest), b = borderColor(hover);
        const double t = m_hoverAnim.value();
        // Alpha is blended as well, since border colours may be translucent: from 0.2 to 0.6 at t
        // = 0.25 gives 0.3.
        border = QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                  float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                  float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                  float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    }
    // A read-only field has a transparent border and skips the stroke.
    if (border.alpha() > 0)
        FieldChrome::strokeBorder(p, r, border, borderWidth(s));
}
