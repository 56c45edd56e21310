#include "Views/Timeline/TimeField.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Models/Video/TimeCodeSegments.h"
#include "Models/Video/TimeFieldLogic.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 24;
// QLineEdit keeps this gap between its contents rectangle and the text.
constexpr int kLineEditTextMargin = 2;

bool hasNoStepModifiers(const QKeyEvent *event)
{
    return !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TimeField::TimeField(std::function<void(double)> onChange, QWidget *parent)
    : QLineEdit(parent)
    , m_onChange(std::move(onChange))
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setFont(Typography::numeric(Typography::system(11)));
    setText(TimeUtils::formatTime(0));
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    // Focus by click only: a window that opens or becomes active must not
    // hand its first focus to the field, which would freeze the shown time
    // and swallow the keys meant for playback.
    setFocusPolicy(Qt::ClickFocus);
    syncColours();

    m_adjustingTimer.setSingleShot(true);
    m_adjustingTimer.setInterval(adjustingOutlineMs);
    connect(&m_adjustingTimer, &QTimer::timeout, this, [this] {
        m_adjustingSegment = -1;
        update();
    });
}

TimeField::~TimeField()
{
    setClickOutsideMonitor(false);
}

// --- value, commit and stepping ---

void TimeField::setValue(double seconds)
{
    if (isEditing()) {
        // Shown once editing ends, so a committed time appears in its full form.
        m_pendingValue = seconds;
        return;
    }
    m_pendingValue.reset();
    setDisplayText(TimeUtils::formatTime(seconds));
}

bool TimeField::isEditing() const
{
    return m_editing && window()->focusWidget() == this;
}

void TimeField::commitInput()
{
    if (const auto t = TimeFieldLogic::committedTime(text(), m_max); t && m_onChange)
        m_onChange(*t);
}

void TimeField::stepSegment(int segment, int delta, bool keepEditing)
{
    if (segment < 0 || segment >= TimeFieldLogic::segmentCount)
        return;
    m_adjustingSegment = segment;
    m_adjustingTimer.start();
    if (const auto seconds = TimeFieldLogic::steppedTime(text(), segment, delta, m_max)) {
        setDisplayText(TimeUtils::formatTime(*seconds));
        if (m_onChange)
            m_onChange(*seconds);
        if (keepEditing)
            selectSegment(segment);
        else if (isEditing())
            endEditing();
    }
    update();
}

void TimeField::setDisplayText(const QString &text)
{
    if (text != this->text())
        setText(text);
}

// --- geometry of the segments ---

QList<double> TimeField::characterEdges() const
{
    const QString s = text();
    const QFontMetricsF fm(font());
    QList<double> edges;
    edges.reserve(s.size() + 1);
    for (qsizetype i = 0; i <= s.size(); ++i)
        edges.append(fm.horizontalAdvance(s.left(i)));
    return edges;
}

double TimeField::textLeft(double textWidth) const
{
    // Where QLineEdit puts centred text: its text line is inset by a small
    // margin, and the centring offset is computed in whole pixels.
    const int lineWidth = width() - 2 * kLineEditTextMargin;
    const int used = int(std::lround(textWidth)) + 1;
    if (used <= lineWidth)
        return kLineEditTextMargin - (used - lineWidth) / 2;
    return (width() - textWidth) * 0.5;
}

int TimeField::segmentAtX(double x) const
{
    const QList<double> edges = characterEdges();
    if (edges.size() < 2)
        return -1;
    return TimeFieldLogic::segmentAt(x, textLeft(edges.last()), edges).value_or(-1);
}

QRectF TimeField::segmentRect(int segment) const
{
    const QList<double> edges = characterEdges();
    if (edges.size() < 2)
        return {};
    const auto span = TimeFieldLogic::segmentSpan(segment, textLeft(edges.last()), edges);
    if (!span)
        return {};
    return QRectF(span->x, 0, span->width, height());
}

void TimeField::selectSegment(int segment)
{
    if (segment >= 0 && segment < TimeFieldLogic::segmentCount && isEditing())
        setSelection(TimeCodeSegments::segmentStarts[segment], 2);
}

int TimeField::caretSegment() const
{
    return TimeCodeSegments::segmentAt(hasSelectedText() ? selectionStart() : cursorPosition());
}

void TimeField::setHoveredSegment(int segment)
{
    if (segment == m_hoveredSegment)
        return;
    m_hoveredSegment = segment;
    update();
}

// --- editing ---

void TimeField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_editing = true;
    setClickOutsideMonitor(true);
}

void TimeField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window becoming active, or a context menu opening, leaves the
    // field in editing; a click outside still ends it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_editing)
        finishEditing();
}

void TimeField::finishEditing()
{
    // Every end of editing reports a valid typed time, Esc included.
    commitInput();
    m_editing = false;
    m_swallowDrag = false;
    setClickOutsideMonitor(false);
    if (m_pendingValue) {
        const double value = *m_pendingValue;
        m_pendingValue.reset();
        setDisplayText(TimeUtils::formatTime(value));
    }
}

void TimeField::endEditing()
{
    if (hasFocus()) {
        clearFocus(); // the focus-out ends editing
        return;
    }
    // The window is not active: the field loses its place as the window's
    // focus widget without a focus-out event.
    const bool wasEditing = m_editing;
    clearFocus();
    if (wasEditing)
        finishEditing();
}

void TimeField::setClickOutsideMonitor(bool installed)
{
    if (installed == m_monitorInstalled || !qApp)
        return;
    m_monitorInstalled = installed;
    if (installed)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TimeField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            endEditingIfClickedOutside(watched, mouse->position());
    }
    return QLineEdit::eventFilter(watched, event); // the click always reaches its target
}

void TimeField::endEditingIfClickedOutside(QObject *target, const QPointF &position)
{
    auto *widget = qobject_cast<QWidget *>(target);
    if (!widget)
        return; // the same press reaches the widget under it next
    if (!isEditing()) {
        if (m_editing)
            finishEditing(); // focus moved away without telling the field
        else
            setClickOutsideMonitor(false);
        return;
    }
    if (widget->window() == window()) {
        const QPointF inField = mapFrom(window(), widget->mapTo(window(), position));
        if (QRectF(rect()).contains(inField))
            return; // the field handles its own clicks
    }
    commitInput();
    endEditing();
}

void TimeField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!hasNoStepModifiers(event))
            break;
        // Up lowers and Down raises the segment under the caret.
        stepSegment(caretSegment(), event->key() == Qt::Key_Up ? -1 : 1, true);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitInput();
        endEditing();
        event->accept();
        return;
    case Qt::Key_Escape:
        endEditing();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

bool TimeField::focusNextPrevChild(bool next)
{
    if (!hasFocus())
        return QLineEdit::focusNextPrevChild(next);
    // Tab stays inside the field, cycling through the segments.
    selectSegment(TimeFieldLogic::neighbourSegment(caretSegment(), next));
    return true;
}

// --- pointer ---

void TimeField::wheelEvent(QWheelEvent *event)
{
    const double dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    const int segment = dy != 0 ? segmentAtX(event->position().x()) : -1;
    if (segment < 0)
        return QLineEdit::wheelEvent(event); // passed on to what lies behind
    event->accept();
    stepSegment(segment, dy > 0 ? -1 : 1, false);
}

bool TimeField::pressOnSegment(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int segment = segmentAtX(event->position().x());
    if (segment < 0)
        return false;
    event->accept();
    m_swallowDrag = true;
    setFocus(Qt::MouseFocusReason);
    // Selected once the focus change has settled, so nothing resets it.
    QPointer<TimeField> self(this);
    QTimer::singleShot(0, this, [self, segment] {
        if (self)
            self->selectSegment(segment);
    });
    return true;
}

void TimeField::mousePressEvent(QMouseEvent *event)
{
    if (!pressOnSegment(event))
        QLineEdit::mousePressEvent(event);
}

void TimeField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!pressOnSegment(event))
        QLineEdit::mouseDoubleClickEvent(event);
}

void TimeField::mouseMoveEvent(QMouseEvent *event)
{
    // A press that selected a segment does not turn into a drag selection.
    if (!(m_swallowDrag && (event->buttons() & Qt::LeftButton)))
        QLineEdit::mouseMoveEvent(event);
    setHoveredSegment(segmentAtX(event->position().x()));
}

void TimeField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_swallowDrag = false;
    QLineEdit::mouseReleaseEvent(event);
}

void TimeField::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    m_hoveredSegment = -1;
    m_adjustingSegment = -1;
    update();
}

// --- look ---

void TimeField::syncColours()
{
    if (palette().color(QPalette::Text) == Palette::textPrimary()
        && palette().color(QPalette::Highlight) == Palette::selection(Palette::currentScheme()))
        return;
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Palette::textPrimary());
    p.setColor(QPalette::Highlight, Palette::selection(Palette::currentScheme()));
    p.setColor(QPalette::HighlightedText, Palette::textPrimary());
    setPalette(p);
}

void TimeField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        syncColours();
    QLineEdit::changeEvent(event);
}

void TimeField::paintEvent(QPaintEvent *event)
{
    // The appearance may have switched without a palette event reaching the
    // field (before the event loop runs, or while it was hidden).
    syncColours();
    {
        // Behind the text: the tint of the segment under the pointer and the
        // outline of the segment just stepped.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (const QRectF r = segmentRect(m_hoveredSegment); !r.isEmpty())
            p.fillRect(r, Palette::withOpacity(Palette::active(), 0.15));
        if (const QRectF r = segmentRect(m_adjustingSegment); !r.isEmpty()) {
            p.setPen(QPen(Palette::withOpacity(Palette::active(), 0.8), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    QLineEdit::paintEvent(event);
}
