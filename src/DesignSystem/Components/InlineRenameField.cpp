/*
 * Paints the idle name itself and swaps in a child line editor for an editing session. A click and
 * a focus request both lead to focusAndSelectAll, which permits the editor to hold the focus
 * before asking for it. When the editor loses focus, handleEndEditing closes the session, and
 * one-shot flags decide whether the text is committed. m_name is the parent's value, m_latestText
 * is what is shown, and m_liveText is what is handed over when the field is hidden mid-edit.
 * Changes to the state end in refresh, which brings colours, size and child visibility into line.
 */
#include "DesignSystem/Components/InlineRenameField.h"

#include "DesignSystem/Components/ClearGlyphButton.h"
#include "DesignSystem/Components/InlineRenameMetrics.h"
#include "DesignSystem/Components/RenameLineEdit.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/FocusDismissMonitor.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"

#include <QFontMetricsF>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
constexpr double kMaxFinite = 1e9;

// Runs f from the event loop after the current event. The timer is tied to the context object, so
// nothing runs once that object is destroyed.
template <typename F>
void nextTurn(QObject *context, F f)
{
    QTimer::singleShot(0, context, std::move(f));
}
} // namespace

InlineRenameField::InlineRenameField(QWidget *parent) : QWidget(parent)
{
    m_placeholder = L10n::text(L10nKeys::Segment::namePlaceholder);
    m_idleColor = Palette::textPrimary();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(InlineRenameMetrics::height));

    m_placeholderLabel = new QLabel(this);
    m_placeholderLabel->setTextFormat(Qt::PlainText);
    m_placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholderLabel->hide();
    m_field = new RenameLineEdit(this, {
                                           .returnPressed = [this] { handleReturn(); },
                                           .escapePressed = [this] { handleEscape(); },
                                           .mouseDown = [this] { handleFieldMouseDown(); },
                                           .focusIn = [this](Qt::FocusReason reason) { handleFocusIn(reason); },
                                           .focusOut = [this] { handleEndEditing(); },
                                           .clickPlacesCaret = [this] { return m_editingSessionIsUserInitiated; },
                                       });
    connect(m_field, &QLineEdit::textEdited, this, &InlineRenameField::handleTextEdited);
    m_field->hide(); // shown only during an editing session; idle text is painted
    m_clear = new ClearGlyphButton(this);
    m_clear->hide();
    // Raised ahead of handleClear, so a focus loss in between ends the session without committing
    // the text about to be cleared.
    m_clear->onWillClick = [this] {
        m_isClearing = true;
        m_suppressEndEditingCommit = true;
    };
    m_clear->onClick = [this] { handleClear(); };
    // The clear button lies beside the editor: a click on it is a click in the field.
    FocusDismissMonitor::markField(this);
    applyFont();
}

InlineRenameField::~InlineRenameField() = default;

void InlineRenameField::applyFont()
{
    m_font = Typography::system(m_fontSize);
    m_field->setFont(m_font);
    m_placeholderLabel->setFont(m_font);
    m_placeholderLabel->setText(m_placeholder);
    m_field->setPlaceholderText(m_placeholder);
    refresh();
}

double InlineRenameField::textWidth(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(text));
}

double InlineRenameField::preferredWidth(double proposal) const
{
    // Room for the clear button is asked for only while the button can show, so the wanted width
    // grows when a session with text starts.
    return InlineRenameMetrics::preferredWidth(textWidth(m_latestText), textWidth(m_placeholder),
                                               isActive() && !m_latestText.isEmpty(), m_minWidth, kMaxFinite, proposal);
}

QSize InlineRenameField::sizeHint() const
{
    return QSize(int(std::ceil(preferredWidth(kMaxFinite))), int(InlineRenameMetrics::height));
}

QSize InlineRenameField::minimumSizeHint() const
{
    // An offer of 0 makes the metrics fall back to their floor, which is the narrowest width the
    // field accepts.
    return QSize(int(std::ceil(preferredWidth(0))), int(InlineRenameMetrics::height));
}

void InlineRenameField::setName(const QString &name)
{
    // A name that arrives during a session is only stored; it is shown when the session ends.
    m_name = name;
    if (!m_isEditing && !m_isFocused)
        setText(name);
}

void InlineRenameField::setEditing(bool editing)
{
    if (editing == m_isEditing)
        return;
    const bool was = m_isEditing;
    // Done while the flag is still off and only without focus, so text already being typed is not
    // replaced.
    if (editing && !was && !m_isFocused)
        setText(m_editingStartText.value_or(m_name));
    m_isEditing = editing;
    // m_isEditing is already false here, so the focus loss caused by finishEditing makes
    // handleEndEditing go back to m_name. Without focus that handler does not run, and the name is
    // restored here.
    if (was && !editing) {
        finishEditing();
        if (!m_isFocused)
            setText(m_name);
    }
    // Starts the hand-over text afresh, or hideEvent could commit what was typed in an earlier
    // session.
    if (editing)
        m_liveText = m_editingStartText.value_or(m_name);
    refresh();
}

void InlineRenameField::setIdleColor(const QColor &color)
{
    m_idleColor = color;
    refresh();
}

void InlineRenameField::setStrikethrough(bool strikethrough)
{
    m_strikethrough = strikethrough;
    refresh();
}

void InlineRenameField::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    applyFont();
}

void InlineRenameField::setFontSize(double size)
{
    if (m_fontSize == size)
        return;
    m_fontSize = size;
    applyFont();
}

void InlineRenameField::setMinWidth(std::optional<double> minWidth)
{
    m_minWidth = minWidth;
    updateGeometry();
}

void InlineRenameField::setEditingStartText(const std::optional<QString> &text)
{
    m_editingStartText = text;
}

void InlineRenameField::setFocusRequest(const std::optional<InlineRenameFocusRequest> &request)
{
    // A parent may pass the same request on every update; only a token that differs from the last
    // one moves the focus.
    if (!request || request->token == m_lastFocusToken)
        return;
    m_lastFocusToken = request->token;
    // The request runs after the current event, like every deferred focus.
    nextTurn(this, [this] { focusAndSelectAll(); });
}

void InlineRenameField::setText(const QString &text)
{
    // Both copies are compared because the editor and m_latestText can differ for a moment, and
    // either one being stale calls for a write.
    if (m_field->text() == text && m_latestText == text)
        return;
    m_latestText = text;
    if (m_field->hasFocus()) {
        const int start = m_field->selectionStart();
        const int len = int(m_field->selectedText().size());
        m_field->setText(text);
        if (start >= 0) {
            // The old selection is cut to the new length. Start 6 and length 4 in a new text of 8
            // characters become start 6 and length 2. A start of -1 means there was no selection
            // to restore.
            const int loc = std::min(start, int(text.size()));
            m_field->setSelection(loc, std::min(len, int(text.size()) - loc));
        }
    } else {
        m_field->setText(text);
    }
    refresh();
}

void InlineRenameField::prepareEditingStartIfNeeded()
{
    if (!m_editingStartText || *m_editingStartText == m_latestText)
        return;
    m_latestText = *m_editingStartText;
    m_field->setText(m_latestText);
    m_field->setCursorPosition(0);
    m_liveText = m_latestText;
    // QLineEdit reports only the user's own edits through textEdited, so a start text put in by
    // code has to be announced here.
    Q_EMIT textEdited(m_latestText);
    refresh();
}

void InlineRenameField::beginEditingAppearance()
{
    // Marks the session before the focus arrives. handleFocusIn then finds m_isFocused set and
    // does not emit beginEdit a second time; a focus request skips this method and gets its
    // beginEdit from there.
    if (m_isFocused)
        return;
    prepareEditingStartIfNeeded();
    m_isFocused = true;
    refresh();
    Q_EMIT beginEdit();
}

void InlineRenameField::focusAndSelectAll()
{
    // A field nobody can see (the same row in a list of the layout not shown)
    // hears the same request; taking the focus would end the edit the user is
    // typing in elsewhere.
    if (!isVisible())
        return;
    // In a running session the focus is not requested again; the selection is only widened to the
    // whole text if it is not so already.
    if (m_field->hasFocus() && m_editingSessionIsUserInitiated) {
        if (m_field->selectedText() != m_field->text())
            m_field->selectAll();
        return;
    }
    // Must come before setFocus, because handleFocusIn turns away a focus that has neither this
    // permission nor the parent's editing flag. The editor is shown first since a hidden widget
    // cannot take the focus at once.
    m_allowsEditingFocus = true;
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
    // In an inactive window the editor has no focus yet but is already the window's focus widget
    // and gets it on activation, so that counts as success.
    if (m_field->hasFocus() || (window() && window()->focusWidget() == m_field)) {
        m_editingSessionIsUserInitiated = true;
        m_isFocused = true;
        m_field->selectAll();
        refresh();
    } else {
        // The focus was refused: the permission is withdrawn so that a later stray focus cannot
        // use it. After a click m_isFocused is already set, and the editor then stays shown.
        m_allowsEditingFocus = false;
        if (!m_isFocused)
            m_field->hide();
    }
}

void InlineRenameField::handleFieldMouseDown()
{
    // The start text goes in first, so that the selection made next covers it.
    beginEditingAppearance();
    focusAndSelectAll();
}

void InlineRenameField::handleTextEdited(const QString &text)
{
    const bool emptinessChanged = m_latestText.isEmpty() != text.isEmpty();
    m_latestText = text;
    m_liveText = text;
    Q_UNUSED(emptinessChanged);
    Q_EMIT textEdited(text);
    refresh();
}

void InlineRenameField::handleReturn()
{
    // The text is read from the editor and sent before the focus is given up; the focus loss that
    // follows is marked as already handled.
    m_latestText = m_field->text();
    Q_EMIT committed(m_latestText);
    leaveWithoutCommit();
}

void InlineRenameField::handleEscape()
{
    Q_EMIT cancelled();
    leaveWithoutCommit();
}

void InlineRenameField::leaveWithoutCommit()
{
    // The parent may have ended the edit on the signal already, which took
    // the focus away: a flag left set for a focus loss that never comes would
    // swallow the next edit's commit.
    if (!m_field->hasFocus())
        return;
    // Consumed by handleEndEditing when the focus goes.
    m_suppressEndEditingCommit = true;
    m_field->clearFocus();
}

void InlineRenameField::handleFocusIn(Qt::FocusReason)
{
    if (!m_allowsEditingFocus && !m_isEditing) {
        // An edit nobody asked for (focus came back on its own): refuse it
        // on the next turn without committing anything.
        m_suppressEndEditingCommit = true;
        QPointer<InlineRenameField> self(this);
        nextTurn(this, [self] {
            if (!self)
                return;
            if (self->m_field->hasFocus())
                self->m_field->clearFocus();
            self->m_suppressEndEditingCommit = false;
        });
        return;
    }
    m_editingSessionIsUserInitiated = true;
    // Tells a session that starts with the focus, which must emit beginEdit, from one that a click
    // has already announced.
    const bool wasFocused = m_isFocused;
    m_isFocused = true;
    m_latestText = m_field->text();
    if (!wasFocused)
        Q_EMIT beginEdit();
    refresh();
}

void InlineRenameField::handleEndEditing()
{
    // The session state is taken down before the signal goes out, so a parent that answers
    // committed with setEditing or setName meets a field that is no longer focused.
    const bool wasUserInitiated = m_editingSessionIsUserInitiated;
    m_editingSessionIsUserInitiated = false;
    m_allowsEditingFocus = false;
    m_isFocused = false;
    m_field->hide();
    // Both flags count for one focus loss only. They are reset here so that the next session
    // commits normally.
    if (m_isClearing || m_suppressEndEditingCommit) {
        m_isClearing = false;
        m_suppressEndEditingCommit = false;
    } else if (wasUserInitiated) {
        Q_EMIT committed(m_latestText);
    }
    // Unless the parent still has editing on, the field returns to m_name: the new name if the
    // parent set it in answer to the commit, the old one otherwise.
    if (!m_isEditing)
        setText(m_name);
    refresh();
}

void InlineRenameField::handleClear()
{
    // Emptying the text does not end the session, so the flags are only held until the next turn.
    // A focus loss within the current event is then not taken for a commit of the empty text.
    m_isClearing = true;
    m_suppressEndEditingCommit = true;
    m_latestText.clear();
    m_liveText.clear();
    m_field->setText(QString());
    Q_EMIT textEdited(QString());
    refresh();
    QPointer<InlineRenameField> self(this);
    nextTurn(this, [self] {
        if (!self)
            return;
        self->m_isClearing = false;
        self->m_suppressEndEditingCommit = false;
    });
}

void InlineRenameField::finishEditing()
{
    // Without focus no focus loss would follow, and the flag set below would stay up for the next
    // session.
    if (!m_field->hasFocus())
        return;
    m_editingSessionIsUserInitiated = false;
    m_allowsEditingFocus = false;
    // The parent ended the edit itself, so the focus loss must not report another commit.
    m_suppressEndEditingCommit = true;
    m_field->clearFocus();
}

bool InlineRenameField::clearButtonVisible() const
{
    return isActive() && !m_latestText.isEmpty();
}

bool InlineRenameField::placeholderVisible() const
{
    return isActive() && m_latestText.isEmpty();
}

QColor InlineRenameField::currentTextColor() const
{
    // The idle colour is used only when the field is neither focused, nor being edited, nor
    // hovered.
    if (m_isFocused)
        return Palette::active();
    return (m_isEditing || m_hovering) ? Palette::active() : m_idleColor;
}

void InlineRenameField::refresh()
{
    QPalette p = m_field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, currentTextColor());
    p.setColor(QPalette::PlaceholderText, Palette::placeholder());
    p.setColor(QPalette::Highlight, Palette::selection(Palette::currentScheme()));
    p.setColor(QPalette::HighlightedText, m_idleColor);
    m_field->setPalette(p);
    Foreground::set(m_placeholderLabel, Palette::placeholder());
    // isHidden tells whether the editor itself was hidden and ignores hidden ancestors, so this
    // also works before the window is shown.
    if (m_isFocused && m_field->isHidden())
        m_field->show();
    // The preferred width depends on the text and on the active state, so the parent layout has to
    // ask again.
    updateGeometry();
    layoutChildren();
    update();
}

void InlineRenameField::layoutChildren()
{
    const bool showClear = clearButtonVisible();
    const double button = showClear ? InlineRenameMetrics::clearButtonSize : 0;
    const double gap = showClear ? InlineRenameMetrics::clearButtonGap : 0;
    // At a width of 200 with the clear button, the editor gets 200 - 16 - 3 = 181 px and the
    // button runs from 184 to 200. In a very narrow field the editor's width stops at 0.
    const double available = std::max(width() - button - gap, 0.0);
    const int y = int(std::floor((height() - InlineRenameMetrics::textFieldHeight) / 2.0));
    const QRect fieldRect(0, y, int(available), int(InlineRenameMetrics::textFieldHeight));
    if (m_field->geometry() != fieldRect)
        m_field->setGeometry(fieldRect);
    // The 2 px inset matches the text rectangle in paintEvent, so the placeholder does not jump
    // between label and painting.
    m_placeholderLabel->setGeometry(fieldRect.adjusted(2, 0, 0, 0));
    // The editor paints its own placeholder; the label stands in while the
    // editor is hidden between a click and its focus.
    m_placeholderLabel->setVisible(placeholderVisible() && m_field->isHidden());
    // QRect::right() is the last pixel inside the rectangle, hence the added 1.
    const QRect clearRect(fieldRect.right() + 1 + int(gap),
                          int(std::floor((height() - InlineRenameMetrics::clearButtonSize) / 2.0)),
                          int(InlineRenameMetrics::clearButtonSize), int(InlineRenameMetrics::clearButtonSize));
    if (m_clear->geometry() != clearRect)
        m_clear->setGeometry(clearRect);
    m_clear->setVisible(showClear);
}

void InlineRenameField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void InlineRenameField::mousePressEvent(QMouseEvent *event)
{
    // Outside a session the editor is hidden, so a click on the painted name lands here and starts
    // one.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        handleFieldMouseDown();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InlineRenameField::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    refresh();
    QWidget::enterEvent(event);
}

void InlineRenameField::leaveEvent(QEvent *event)
{
    m_hovering = false;
    refresh();
    QWidget::leaveEvent(event);
}

void InlineRenameField::hideEvent(QHideEvent *event)
{
    // Removed while the parent is editing: hand over what was typed, once.
    if (!event->spontaneous() && m_isEditing) {
        // Hiding also takes the focus from the editor; the flag keeps handleEndEditing from
        // committing a second time. Spontaneous hides, such as a minimised window, commit nothing.
        if (m_field->hasFocus())
            m_suppressEndEditingCommit = true;
        Q_EMIT committed(m_liveText);
    }
    QWidget::hideEvent(event);
}

void InlineRenameField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void InlineRenameField::paintEvent(QPaintEvent *)
{
    if (!m_field->isHidden())
        return; // the editor draws the text during a session
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF textRect(2, 0, width() - 2, height());
    p.setFont(m_font);
    const QString shown = m_latestText;
    if (shown.isEmpty()) {
        // When the field is active and empty, the label draws the placeholder; painting it here
        // too would draw it twice.
        if (!placeholderVisible()) {
            p.setPen(Palette::placeholder());
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_placeholder);
        }
        return;
    }
    const QFontMetricsF fm(m_font);
    // Cutting in the middle keeps the start and the end of a long name readable.
    const QString elided = fm.elidedText(shown, Qt::ElideMiddle, textRect.width());
    p.setPen(currentTextColor());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    if (m_strikethrough) {
        const double w = std::min(fm.horizontalAdvance(elided), textRect.width());
        // The half pixel puts the 1 px line on a pixel row: a height of 24 gives 12.5. Its length
        // follows the elided text, not the field.
        const double y = std::round(height() / 2.0) + 0.5;
        p.setPen(QPen(Palette::textSecondary(), 1));
        p.drawLine(QPointF(textRect.left(), y), QPointF(textRect.left() + w, y));
    }
}
