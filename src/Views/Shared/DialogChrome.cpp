/*
 * Draws a fixed-size dialog card with a heading, a scrolling message and a row of buttons, and
 * handles its keys. The content is read once, in the constructor, and turned into child widgets.
 * The card neither hides nor deletes itself: Escape calls the dismiss callback, while a button
 * runs just its own action, so closing the dialog after a click is up to that action. Return can
 * be routed to the last button, which makes the order of the buttons matter.
 */
#include "Views/Shared/DialogChrome.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/BreakableText.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kCornerRadius = 16;
constexpr int kPadding = 24;

} // namespace

DialogChrome::DialogChrome(int width, int height, std::function<void()> onDismiss, const Content &content,
                           QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)), m_returnPressesLast(content.returnPressesLast)
{
    setObjectName(QStringLiteral("dialogCard"));
    setFixedSize(width, height);
    // Lets the card itself hold the focus, so it can receive Escape and Return when no button is
    // focused.
    setFocusPolicy(Qt::StrongFocus);
    // Clicks on the card stay on the card: only the backdrop dismisses.
    setAttribute(Qt::WA_NoMousePropagation);
    Shadow::elevation(this, Shadow::Spec{0.25, 24, 8});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(16);

    auto *heading = new QHBoxLayout();
    heading->setSpacing(8);
    if (content.successMark) {
        auto *mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("successMark"));
        mark->setPixmap(AppIcons::tinted(QStringLiteral("checkmark.circle.fill"), 16, Palette::success(),
                                         devicePixelRatioF()));
        heading->addWidget(mark);
    }
    m_title = new QLabel(content.title, this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    // A title may carry arbitrary text; as plain text, something like "<b>" is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::title());
    Foreground::set(m_title, Palette::textPrimary());
    heading->addWidget(m_title, 1);
    column->addLayout(heading);

    m_messageArea = new QScrollArea(this);
    m_messageArea->setObjectName(QStringLiteral("dialogMessageArea"));
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height stays the same for every message length; a longer text scrolls vertically, as the
    // horizontal bar is switched off.
    m_messageArea->setFixedHeight(content.messageHeight);
    m_messageArea->setFocusPolicy(Qt::NoFocus);
    m_messageArea->viewport()->setAutoFillBackground(false);
    // A long path or file name breaks within the card instead of widening it.
    m_messageText = content.message;
    // Created without a parent because setWidget below takes ownership. The label gets the
    // breakable form, while m_messageText keeps the text as it was given.
    m_message = new QLabel(BreakableText::wrappable(content.message));
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setFont(Typography::label());
    m_message->setAutoFillBackground(false);
    Foreground::set(m_message, Palette::textSecondary());
    m_messageArea->setWidget(m_message);
    // setWidget turns the fill on; the message sits on the card itself.
    m_message->setAutoFillBackground(false);
    m_messageArea->setAutoFillBackground(false);
    m_messageArea->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(m_messageArea);
    // The card's height is fixed, so this stretch takes what is left over and holds the buttons at
    // the bottom.
    column->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    for (const Button &spec : content.buttons) {
        auto *button = new AppButton(spec.title, spec.style, this);
        button->setObjectName(spec.objectName);
        // The designed width, widened only where a language's label would be cut.
        button->setFixedWidth(std::max(spec.labelWidth, button->sizeHint().width()));
        // Copied because the handler lives as long as the button, whereas the content is only
        // borrowed during construction. An empty action makes the click do nothing.
        const std::function<void()> action = spec.action;
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (action)
                action();
        });
        buttons->addWidget(button);
        // Kept in layout order, so the last entry is the button at the end of the row, the one
        // Return may press.
        m_buttons.append(button);
    }
    column->addLayout(buttons);
}

void DialogChrome::dismiss()
{
    if (m_onDismiss)
        m_onDismiss();
}

QString DialogChrome::title() const
{
    return m_title->text();
}

// Returns the text as passed in; reading the label would give the form prepared for line breaking.
QString DialogChrome::message() const
{
    return m_messageText;
}

void DialogChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the 1-pixel outline on pixel centres. On a card 400 wide the
    // path runs from 0.5 to 399.5 and the stroke covers 0 to 400, so no edge is clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(card, Palette::surfaceCard());
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(card);
}

// Return and Enter are consumed even when they press nothing, either because the flag is off or
// because there are no buttons. Other keys go to the base class, which leaves them free to travel
// on to the parent.
void DialogChrome::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keys never reach anything beneath the dialog.
        if (m_returnPressesLast && !m_buttons.isEmpty())
            m_buttons.last()->click();
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void DialogChrome::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores a press by default, which would offer it to the parent; accepting it ends it
    // here.
    event->accept();
}
