#include "Views/Timeline/TimeField.h"

#include "Infrastructure/TimeUtils.h"
#include "Models/TimeCodeSegments.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

TimeField::TimeField(std::function<void(double)> onChange, QWidget *parent)
    : QLineEdit(parent)
    , m_onChange(std::move(onChange))
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    setFont(f);
    setText(QStringLiteral("00:00:00.00"));
    setStyleSheet(QStringLiteral("background: transparent;"));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        commitInput();
        clearFocus();
    });
}

QSize TimeField::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.00")) + 8, 20};
}

void TimeField::setValue(double seconds)
{
    if (!isEditing())
        setText(TimeUtils::formatTime(seconds));
}

void TimeField::commitInput()
{
    const auto t = TimeUtils::parseTime(text());
    if (t && *t >= 0 && *t <= m_max && m_onChange)
        m_onChange(*t);
}

int TimeField::segmentAtX(double x) const
{
    const QString s = text();
    const double textWidth = fontMetrics().horizontalAdvance(s);
    if (s.isEmpty() || textWidth <= 0)
        return -1;
    const double charWidth = textWidth / s.size();
    const double xp = x - (width() - textWidth) * 0.5;
    if (xp < -0.5 * charWidth)
        return -1;
    return TimeCodeSegments::segmentAt(int(std::round(xp / charWidth)));
}

void TimeField::selectSegment(int segment)
{
    if (segment >= 0 && segment < 4)
        setSelection(TimeCodeSegments::segmentStarts[segment], 2);
}

void TimeField::stepSegment(int segment, int delta, bool keepEditing)
{
    if (segment < 0 || segment > 3)
        return;
    const auto parsed = TimeUtils::parseTime(text());
    if (!parsed)
        return;
    const std::int64_t current = std::llround(*parsed * 100);
    const std::int64_t maxCs = std::llround(m_max * 100);
    const std::int64_t next = std::min({maxCs, TimeCodeSegments::stepped(current, segment, delta),
                                        TimeCodeSegments::maxTotalCentiseconds});
    const double seconds = double(next) / 100.0;
    setText(TimeUtils::formatTime(seconds));
    if (m_onChange)
        m_onChange(seconds);
    if (keepEditing)
        selectSegment(segment);
    else if (hasFocus())
        clearFocus();
}

void TimeField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        return stepSegment(TimeCodeSegments::segmentAt(selectionStart() >= 0 ? selectionStart() : cursorPosition()), -1, true);
    case Qt::Key_Down:
        return stepSegment(TimeCodeSegments::segmentAt(selectionStart() >= 0 ? selectionStart() : cursorPosition()), 1, true);
    case Qt::Key_Escape:
        clearFocus();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool TimeField::focusNextPrevChild(bool next)
{
    if (!hasFocus())
        return QLineEdit::focusNextPrevChild(next);
    // Tab stays inside the field, cycling through the segments.
    const int current = TimeCodeSegments::segmentAt(selectionStart() >= 0 ? selectionStart() : cursorPosition());
    selectSegment((current + (next ? 1 : 3)) % 4);
    return true;
}

void TimeField::wheelEvent(QWheelEvent *event)
{
    const double dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    const int segment = segmentAtX(event->position().x());
    if (dy == 0 || segment < 0)
        return QLineEdit::wheelEvent(event);
    event->accept();
    stepSegment(segment, dy > 0 ? -1 : 1, false);
}

void TimeField::mousePressEvent(QMouseEvent *event)
{
    const int segment = segmentAtX(event->position().x());
    if (segment < 0)
        return QLineEdit::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    QTimer::singleShot(0, this, [this, segment] { selectSegment(segment); });
}

void TimeField::focusOutEvent(QFocusEvent *event)
{
    // Any end of editing commits a valid typed time.
    commitInput();
    QLineEdit::focusOutEvent(event);
}
