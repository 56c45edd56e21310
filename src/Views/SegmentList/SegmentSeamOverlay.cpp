/*
 * Draws and runs the two merge buttons, time label and result capsule shown over one cut point.
 * showSeam stores the cut point index, applies the list's preview and lays the parts out by their
 * size hints. Hovering or focusing a button does not change the look directly: it reports a
 * preview to the controller, and the selected state comes back through showSeam. Clicks and menu
 * items send the index to requestMerge with 1 for keep-upper and -1 for keep-lower. Showing starts
 * a fade that drives the opacity and shownAmountChanged; hiding resets it to zero.
 */
#include "Views/SegmentList/SegmentSeamOverlay.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Stores/Segment/SegmentListController.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace Keys = L10nKeys::SegmentList;

namespace {

// Mixes two colours channel by channel: alpha 0 gives base, 1 gives over. Red 0.2 and 0.6 at alpha
// 0.25 give 0.15 + 0.15 = 0.3. The alpha of both inputs is ignored and the result is opaque.
QColor blend(const QColor &base, const QColor &over, double alpha)
{
    return QColor::fromRgbF(float(base.redF() * (1 - alpha) + over.redF() * alpha),
                            float(base.greenF() * (1 - alpha) + over.greenF() * alpha),
                            float(base.blueF() * (1 - alpha) + over.blueF() * alpha));
}

} // namespace

// ---------------------------------------------------------------- button

SeamActionButton::SeamActionButton(SegmentMergePreview direction, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_direction(direction)
    , m_symbol(symbol)
    , m_highlight(new MotionAnimator(this))
{
    // Tab reaches the button but a mouse click does not focus it, so a click leaves no focus-based
    // preview behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFont(Typography::system(10));
    // Each step of the hover animation asks for a repaint, in which paintEvent reads the current
    // value.
    connect(m_highlight, &MotionAnimator::valueChanged, this, qOverload<>(&QWidget::update));
}

void SeamActionButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void SeamActionButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The padding is part of the size hint, so a change of mode has to announce a new size.
    updateGeometry();
}

// Padding, 9 px symbol, 3 px gap, text, padding. A 40 px text gives 6 + 9 + 3 + 40 + 6 = 64 wide,
// or 62 when compact. The same numbers are used in paintEvent and must change together.
QSize SeamActionButton::sizeHint() const
{
    const int pad = m_compact ? 5 : 6;
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return {pad + 9 + 3 + textWidth + pad, 18};
}

void SeamActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double hover = m_highlight->value();
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    p.fillPath(shape, Palette::surfaceInset());
    QColor border;
    QColor foreground;
    // A selected button ignores the hover value; otherwise border and text move from their resting
    // to their stronger colours with it.
    if (m_selected) {
        p.fillPath(shape, Palette::withOpacity(Palette::success(), 0.14));
        border = Palette::withOpacity(Palette::success(), 0.45);
        foreground = Palette::success();
    } else {
        border = blend(Palette::separator(), Palette::strokeStrong(), hover);
        // blend() returns an opaque colour, so the border's alpha is interpolated separately.
        border.setAlphaF(float(Palette::separator().alphaF() * (1 - hover) + Palette::strokeStrong().alphaF() * hover));
        foreground = blend(Palette::textSecondary(), Palette::textPrimary(), hover);
    }
    // Comes after both branches so that the focus colour replaces the border in either state.
    if (hasFocus()) {
        border = Palette::active();
    }
    p.setPen(QPen(border, 1));
    p.drawPath(shape);

    const int pad = m_compact ? 5 : 6;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int contentWidth = 9 + 3 + textWidth;
    // Centres symbol and text as one block. At the hinted width of 64 with 52 px of content this
    // gives x = 6, the padding itself.
    const int x = (width() - contentWidth) / 2;
    // The lower opacity is meant for the symbol alone and is reset before the text is drawn.
    p.setOpacity(0.8);
    AppIcons::paint(p, QRectF(x, (height() - 9) / 2.0, 9, 9), m_symbol, 9, foreground);
    p.setOpacity(1);
    p.setPen(foreground);
    p.drawText(QRect(x + 12, 0, width() - x - 12 - pad + pad, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Starts the highlight and tells the overlay, which turns the signal into a merge preview;
// leaveEvent undoes both.
void SeamActionButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_highlight->animateTo(1, Motion::highlight());
    Q_EMIT hoverChanged(true);
}

void SeamActionButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_highlight->animateTo(0, Motion::highlight());
    Q_EMIT hoverChanged(false);
}

// ---------------------------------------------------------------- seam

SegmentSeamOverlay::SegmentSeamOverlay(SegmentListEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_fade(new MotionAnimator(this))
{
    m_keepUpper = new SeamActionButton(SegmentMergePreview::keepUpper, QStringLiteral("arrow.up"), this);
    m_keepUpper->setText(L10n::text(Keys::mergeKeepUpper));
    m_keepUpper->setToolTip(L10n::text(Keys::deleteBackwardHelp));
    m_keepLower = new SeamActionButton(SegmentMergePreview::keepLower, QStringLiteral("arrow.down"), this);
    m_keepLower->setText(L10n::text(Keys::mergeKeepLower));
    m_keepLower->setToolTip(L10n::text(Keys::deleteForwardHelp));
    for (SeamActionButton *b : {m_keepUpper, m_keepLower}) {
        b->setAccessibleName(b->text());
        b->setAccessibleDescription(b->toolTip());
        // Focus events go to the buttons, not to this overlay, so it watches them through an event
        // filter.
        b->installEventFilter(this);
        connect(b, &SeamActionButton::hoverChanged, this,
                [this, b](bool hovering) { handleButtonHover(b->direction(), hovering); });
    }
    setTabOrder(m_keepUpper, m_keepLower);

    m_timeLabel = new QLabel(this);
    m_timeLabel->setFont(Typography::numeric(Typography::micro()));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    // Lets the mouse through to the overlay, so a secondary click on the time still opens the
    // seam's menu.
    m_timeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_capsule = new QLabel(this);
    m_capsule->setAlignment(Qt::AlignCenter);
    m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_capsule->hide();

    SegmentListController *c = m_env.controller;
    // m_index is read at the click, so the buttons act on the seam shown last. The sign must match
    // the one in contextMenuEvent.
    connect(m_keepUpper, &QAbstractButton::clicked, this, [this, c] { c->requestMerge(m_index, 1); });
    connect(m_keepLower, &QAbstractButton::clicked, this, [this, c] { c->requestMerge(m_index, -1); });

    // The effect fades the overlay with its children as one. It starts at 0 because the widget is
    // not shown yet.
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    connect(m_fade, &MotionAnimator::valueChanged, this, [this](double v) {
        m_opacity->setOpacity(v);
        Q_EMIT shownAmountChanged(v);
    });
}

QString SegmentSeamOverlay::capsuleAccessibleText(double mergedDuration)
{
    return L10n::text(Keys::mergeResult, {TimeUtils::formatDuration(mergedDuration)});
}

// The wide text is built from the accessible one, so the two cannot drift apart.
QString SegmentSeamOverlay::capsuleText(double mergedDuration, bool compact)
{
    return QStringLiteral("→ ")
        + (compact ? TimeUtils::formatDuration(mergedDuration) : capsuleAccessibleText(mergedDuration));
}

// Refreshes the parts for a seam and may be called repeatedly while it is visible, for example
// when the preview changes. Selection is set from the preview passed in, so at most one button is
// selected.
void SegmentSeamOverlay::showSeam(int cutPointIndex, const QRect &rect, double time, double mergedDuration,
                                  bool compact, std::optional<SegmentMergePreview> preview)
{
    m_index = cutPointIndex;
    m_time = time;
    m_compact = compact;
    m_preview = preview;
    setGeometry(rect);

    m_keepUpper->setSelected(preview == SegmentMergePreview::keepUpper);
    m_keepLower->setSelected(preview == SegmentMergePreview::keepLower);
    m_keepUpper->setCompact(compact);
    m_keepLower->setCompact(compact);

    m_timeLabel->setText(TimeUtils::formatTime(time));
    const int pad = compact ? 2 : 3;
    // HexArgb keeps the alpha of the palette colours in the style sheet. The first arg() call
    // fills %1 and %2 together, and the chained one then fills %3.
    m_timeLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 0 %3px; }")
                                   .arg(Palette::surfaceCard().name(QColor::HexArgb),
                                        Palette::textTertiary().name(QColor::HexArgb))
                                   .arg(pad));

    const QColor success = Palette::success();
    m_capsule->setText(capsuleText(mergedDuration, compact));
    m_capsule->setAccessibleName(capsuleAccessibleText(mergedDuration));
    QFont capsuleFont = Typography::numeric(Typography::system(compact ? 9.5 : 10));
    m_capsule->setFont(capsuleFont);
    m_capsule->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; padding: 0 %3px; }")
                                 .arg(blend(Palette::surfaceCard(), success, 0.1).name(), success.name())
                                 .arg(compact ? 3 : 5));
    // layOut takes the capsule's height from the widget and not from its size hint, so it has to
    // be fixed before that call.
    m_capsule->setFixedHeight(compact ? 15 : 16);
    m_capsule->setVisible(preview.has_value());
    // Must follow the texts, fonts, style sheets and compact flags above, since they all feed the
    // size hints.
    layOut();
    show();
    raise();
}

// Centres button, time and button as a row. With a width of 300, buttons of 64 and a time of 50,
// the total is 186: the parts start at 57, 125 and 179, and the capsule at 247. The capsule is
// left out of the total, so its appearance does not shift the buttons under the pointer. A row
// wider than the strip gets a negative x and overhangs both sides.
void SegmentSeamOverlay::layOut()
{
    const QSize up = m_keepUpper->sizeHint();
    const QSize down = m_keepLower->sizeHint();
    const QSize time = m_timeLabel->sizeHint();
    const int spacing = 4;
    const int total = up.width() + spacing + time.width() + spacing + down.width();
    int x = (width() - total) / 2;
    const int midY = height() / 2;
    m_keepUpper->setGeometry(x, midY - up.height() / 2, up.width(), up.height());
    x += up.width() + spacing;
    m_timeLabel->setGeometry(x, midY - time.height() / 2, time.width(), time.height());
    x += time.width() + spacing;
    m_keepLower->setGeometry(x, midY - down.height() / 2, down.width(), down.height());
    x += down.width();
    // Starts 4 px right of the buttons' row; never squeezed.
    const QSize capsule = m_capsule->sizeHint();
    m_capsule->setGeometry(x + 4, midY - m_capsule->height() / 2, capsule.width(), m_capsule->height());
}

bool SegmentSeamOverlay::hasFocusWithin() const
{
    return m_keepUpper->hasFocus() || m_keepLower->hasFocus();
}

std::optional<SegmentMergePreview> SegmentSeamOverlay::focusedPreview() const
{
    if (m_keepUpper->hasFocus())
        return SegmentMergePreview::keepUpper;
    if (m_keepLower->hasFocus())
        return SegmentMergePreview::keepLower;
    return std::nullopt;
}

double SegmentSeamOverlay::shownAmount() const
{
    return m_fade->value();
}

// Entering a button reports its merge as the preview.
void SegmentSeamOverlay::handleButtonHover(SegmentMergePreview direction, bool hovering)
{
    // Leaving a button falls back to the focused one's merge, if any.
    m_env.controller->updateSeamPreview(m_index, hovering ? std::optional(direction) : focusedPreview());
}

// Turns keyboard focus on the buttons into previews. Moving from one button to the other raises a
// FocusOut and a FocusIn, so the result is compared with m_lastFocused to report just real
// changes. The event is passed on, so the button still handles its own focus.
bool SegmentSeamOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_keepUpper || watched == m_keepLower)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const std::optional<SegmentMergePreview> focused = focusedPreview();
        if (focused != m_lastFocused) {
            m_lastFocused = focused;
            m_env.controller->updateSeamPreview(m_index, focused);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentSeamOverlay::contextMenuEvent(QContextMenuEvent *event)
{
    SegmentListController *c = m_env.controller;
    // Copied so that the menu keeps to the seam it was opened on, even if the overlay moves on
    // while it is open.
    const int index = m_index;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(L10n::text(Keys::mergeKeepUpper), c, [c, index] { c->requestMerge(index, 1); });
    menu->addAction(L10n::text(Keys::mergeKeepLower), c, [c, index] { c->requestMerge(index, -1); });
    menu->popup(event->globalPos());
    event->accept();
}

// Runs when the overlay goes from hidden to visible. A showSeam call on a visible overlay does not
// come through here, so updating the preview does not restart the fade.
void SegmentSeamOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_fade->animateTo(1, Motion::highlight());
}

// Returns to the resting state so that the next showing fades in from 0. The opacity is set
// directly as well, and does not depend on jumpTo sending valueChanged. Forgetting the last focus
// lets the same button be reported again next time.
void SegmentSeamOverlay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_fade->jumpTo(0);
    m_opacity->setOpacity(0);
    m_lastFocused.reset();
}
