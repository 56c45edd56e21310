/*
 * Draws a radio-style card and keeps its look in step with two flags, chosen and locked. The
 * setters change a flag and call restyle, which sets label fonts and colours, sets the opacity and
 * asks for a repaint; paintEvent then draws the ground, outline, mark and focus ring. Texts come
 * separately through retranslate, which the owner calls when the language changes. The card never
 * chooses itself: a click is only reported, and the owner answers with setChosen.
 */
#include "Views/Settings/RecognitionBackendCard.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

namespace R = L10nKeys::Recognition;

constexpr int padding = 8;
constexpr int markSize = 14;
constexpr int spacing = 8;

std::pair<const L10nKey *, const L10nKey *> keys(RecognitionBackend backend)
{
    switch (backend) {
    case RecognitionBackend::cloud: return {&R::backendCloud, &R::backendCloudDetail};
    case RecognitionBackend::doubao: return {&R::backendDoubao, &R::backendDoubaoDetail};
    case RecognitionBackend::appleSpeech: return {&R::backendAppleSpeech, &R::backendAppleSpeechDetail};
    }
    // Reached only by a value outside the enumeration; it gets the same texts as doubao.
    return {&R::backendDoubao, &R::backendDoubaoDetail};
}

} // namespace

RecognitionBackendCard::RecognitionBackendCard(RecognitionBackend backend, QWidget *parent)
    : QAbstractButton(parent), m_backend(backend)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    // The left margin leaves room for the painted mark, which is no widget: 8 + 14 + 8 puts the
    // texts 30 pixels in.
    row->setContentsMargins(padding + markSize + spacing, padding, padding, padding);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_title);
    if (backend == RecognitionBackend::cloud) {
        m_badge = new QLabel(this);
        m_badge->setTextFormat(Qt::PlainText);
        titleRow->addWidget(m_badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    // Clicks on the texts pass through to the button, so the whole card reacts as one target.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The effect has to be in place before the first restyle, which casts graphicsEffect() and
    // uses it unchecked. The card owns it from here on.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    retranslate();
    restyle();
}

void RecognitionBackendCard::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    restyle();
}

void RecognitionBackendCard::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    // Disabling stops clicks and keyboard activation; the tooltip then gives the reason.
    setEnabled(!locked);
    setToolTip(locked ? L10n::text(L10nKeys::Recognition::locked) : QString());
    restyle();
}

// The chosen card stays at 1.0 while locked, so the back end in use remains readable; the other
// locked cards fall to 0.55.
double RecognitionBackendCard::drawnOpacity() const { return m_locked && !m_chosen ? 0.55 : 1.0; }
bool RecognitionBackendCard::hasBadge() const { return m_badge != nullptr; }

void RecognitionBackendCard::retranslate()
{
    const auto [title, detail] = keys(m_backend);
    m_title->setText(L10n::text(*title));
    m_detail->setText(L10n::text(*detail));
    setAccessibleName(m_title->text());
    if (m_badge)
        m_badge->setText(L10n::text(R::backendRecommended));
    // The tooltip is set when the lock changes, so a card that is already locked needs it again in
    // the new language.
    if (m_locked)
        setToolTip(L10n::text(L10nKeys::Recognition::locked));
}

void RecognitionBackendCard::restyle()
{
    QFont titleFont = Typography::body();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_detail->setFont(Typography::caption());
    // A style sheet colour holds in every state: the chosen card keeps its
    // text at full strength while the page is locked.
    const auto colour = [](const QColor &c) { return QStringLiteral("QLabel { color: %1; }").arg(c.name(QColor::HexArgb)); };
    m_title->setStyleSheet(colour(Palette::textPrimary()));
    m_detail->setStyleSheet(colour(Palette::textSecondary()));
    if (m_badge) {
        m_badge->setFont(Typography::system(11, QFont::DemiBold));
        const QColor accent = Palette::active();
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 1px 6px; }")
                                   .arg(accent.name(QColor::HexArgb), Palette::withOpacity(accent, 0.15).name(QColor::HexArgb)));
    }
    static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(drawnOpacity());
    update();
}

QSize RecognitionBackendCard::sizeHint() const
{
    const int width = 420;
    // The height follows from the wrapped description at a nominal width of 420; the layout asks
    // heightForWidth again for the real width.
    return {width, heightForWidth(width)};
}

int RecognitionBackendCard::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : QAbstractButton::heightForWidth(width);
}

void RecognitionBackendCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, so it is drawn sharp and
    // not cut off at the edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    if (m_chosen)
        painter.fillPath(shape, Palette::surfaceInset());
    painter.setPen(QPen(m_chosen ? Palette::withOpacity(Palette::active(), 0.55) : Palette::separator(), 1));
    painter.drawPath(shape);

    // The radio mark, level with the title line, one point below its top.
    const double top = padding + 1 + (m_title->sizeHint().height() - markSize) / 2.0;
    const QRectF mark(padding, top, markSize, markSize);
    if (m_chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::active());
        painter.drawEllipse(mark);
        painter.setBrush(Qt::white);
        // The white dot has a radius of 14 * 0.2 = 2.8, about two fifths of the mark's width.
        painter.drawEllipse(mark.center(), markSize * 0.2, markSize * 0.2);
    } else {
        painter.setPen(QPen(Palette::textSecondary(), 1.2));
        painter.setBrush(Qt::NoBrush);
        // The inset is half of the 1.2 pen, which keeps the ring's outer edge on the same 14-pixel
        // circle as the filled mark.
        painter.drawEllipse(mark.adjusted(0.6, 0.6, -0.6, -0.6));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::active(), 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 9, 9);
    }
}

void RecognitionBackendCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Colours are written into the label style sheets as fixed values, so a new palette shows only
    // after restyle. The sheets are set on the labels and not on the card, so restyle does not
    // call itself through this event.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}
