/*
 * Builds a guide's card from a fixed table of gestures, chosen by the guide. The constructor lays
 * out empty labels, icons and buttons; retranslate() then fills in the texts and recolor() the
 * pixmaps and colours, and changeEvent() runs them again when the language or palette changes.
 * Both match table rows to widgets by index, so the three row lists must keep the order of the
 * table. The divider is an empty widget whose place paintEvent() fills with the separator colour.
 */
#include "Views/Shared/GuidanceCard.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/GuidanceCard.h"
#include "Localization/L10nKeys/Tutorial.h"
#include "Desktop/AuxiliaryWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Guide = GuidanceStore::Guide;

// One row of the table. It points to text keys rather than holding texts, so the same static table
// serves whatever language is current when the keys are looked up.
struct GestureEntry {
    const char *icon;
    const L10nKey *label;
    const L10nKey *detail;
};

// The gesture rows of each guide. The timeline and waveform cards differ only
// in the first label and the double-click detail.
const QList<GestureEntry> &gestureEntries(Guide guide)
{
    namespace T = L10nKeys::Tutorial;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const QList<GestureEntry> timeline = {
        {"hand.draw", &T::gestureDrag, &T::gestureDragDetail},
        {"arrow.up.left.and.arrow.down.right", &T::gestureDoubleClick, &T::gestureDoubleClickTimeline},
        {"shift", &T::gestureToggleZoom, &T::gestureToggleZoomDetail},
        {"command", &T::gestureZoomWheel, &T::gestureZoomWheelDetail},
        {"arrow.left.and.right", &T::gesturePanWheel, &T::gesturePanWheelDetail},
    };
    static const QList<GestureEntry> waveform = {
        {"hand.draw", &T::gestureClickDrag, &T::gestureDragDetail},
        {"arrow.up.left.and.arrow.down.right", &T::gestureDoubleClick, &T::gestureDoubleClickWaveform},
        {"shift", &T::gestureToggleZoom, &T::gestureToggleZoomDetail},
        {"command", &T::gestureZoomWheel, &T::gestureZoomWheelDetail},
        {"arrow.left.and.right", &T::gesturePanWheel, &T::gesturePanWheelDetail},
    };
    static const QList<GestureEntry> quickCut = {
        {"rectangle.3.group", &T::gestureNeighbors, &T::gestureNeighborsDetail},
        {"pencil", &T::gestureDoubleClickName, &T::gestureDoubleClickNameDetail},
        {"keyboard", &T::gestureFKey, &T::gestureFKeyDetail},
    };
    // There is no default case, so a compiler can warn when a new guide is added without a table
    // here. The return below covers a value outside the enumeration.
    switch (guide) {
    case Guide::timeline: return timeline;
    case Guide::waveform: return waveform;
    case Guide::quickCut: return quickCut;
    }
    return timeline;
}

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void setForeground(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Symbol sizes that sit on the cap height of the headline and caption fonts.
constexpr double kHeaderIconSize = 14;
constexpr double kRowIconSize = 12;
// The column of the terms ("Drag", "Double-Click"): as wide as their
// longest word needs, so that a term wraps between words and never within
// one (a Russian "Перетаскивание"), but never more than a third of the card.
constexpr int kTermWidth = 76;
// The 24 is the card's left and right margins of 12 each, so the limit is (340 - 24) / 3 = 105
// pixels. It must follow if those margins change.
constexpr int kTermWidthLimit = (GuidanceCard::cardWidth - 24) / 3;

// Cuts the text wherever a line may break and returns the width of the widest piece.
// "Double-Click" may break after its hyphen, so "Double-" and "Click" are measured apart. Empty
// text gives 0.
int widestWord(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (breaks.toNextBoundary() >= 0) {
        // Trimmed because a piece includes the space that follows its word, which takes no room at
        // the end of a line.
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(from, breaks.position() - from).trimmed()));
        from = breaks.position();
    }
    return widest;
}

} // namespace

GuidanceCard::GuidanceCard(Guide guide, std::function<void()> onDismiss, WindowOpener openWindow, QWidget *parent)
    : QWidget(parent)
    , m_guide(guide)
    , m_onDismiss(std::move(onDismiss))
    , m_openWindow(std::move(openWindow))
{
    setFixedWidth(cardWidth);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_headerIcon = new QLabel(this);
    m_headerIcon->setFixedSize(int(kHeaderIconSize) + 2, int(kHeaderIconSize) + 2);
    m_headerIcon->setAlignment(Qt::AlignCenter);
    m_title = plainLabel(this);
    m_title->setFont(Typography::title());
    m_title->setWordWrap(true);
    header->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    stack->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, 18);
    grid->setColumnMinimumWidth(1, kTermWidth);
    grid->setColumnStretch(2, 1);
    const QList<GestureEntry> &entries = gestureEntries(guide);
    // The widgets start out empty. They are appended in table order, which lets retranslate() and
    // recolor() find the widgets of a row by its index.
    for (int row = 0; row < entries.size(); ++row) {
        auto *icon = new QLabel(this);
        icon->setFixedWidth(18);
        icon->setAlignment(Qt::AlignCenter);
        auto *label = plainLabel(this);
        label->setFont(Typography::caption());
        // A starting width only; retranslate() sets the final one from the translated terms.
        label->setFixedWidth(kTermWidth);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto *detail = plainLabel(this);
        detail->setFont(Typography::caption());
        detail->setWordWrap(true);
        detail->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        grid->addWidget(icon, row, 0, Qt::AlignCenter);
        grid->addWidget(label, row, 1, Qt::AlignLeading | Qt::AlignVCenter);
        grid->addWidget(detail, row, 2);
        m_rowIcons.append(icon);
        m_rowLabels.append(label);
        m_rowDetails.append(detail);
    }
    stack->addLayout(grid);

    // Only holds the divider's place; the card draws the line (paintEvent).
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    stack->addWidget(m_divider);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_dismiss = new AppButton(QString(), AppButtonStyle::quiet(), this);
    m_tutorial = new AppButton(QString(), AppButtonStyle::primary(), this);
    buttons->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_tutorial, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);

    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    connect(m_tutorial, &QAbstractButton::clicked, this, [this] {
        // The guide is closed (and marked seen) before the tutorial comes up.
        // Copies: dismissing may close the popover that holds this card.
        const WindowOpener openWindow = m_openWindow;
        // Running a copy keeps the function alive even if the card is destroyed during the call.
        // From here on only local copies are used, since the card's own members may be gone.
        if (const auto dismiss = m_onDismiss)
            dismiss();
        if (openWindow)
            openWindow(AuxiliaryWindow::tutorialId);
    });

    // Both need the labels, row lists and buttons created above, so they come last.
    retranslate();
    recolor();
}

QString GuidanceCard::headerIcon(Guide guide)
{
    switch (guide) {
    case Guide::timeline: return QStringLiteral("timeline.selection");
    case Guide::waveform: return QStringLiteral("waveform");
    case Guide::quickCut: return QStringLiteral("rectangle.3.group");
    }
    return {};
}

const L10nKey &GuidanceCard::titleKey(Guide guide)
{
    switch (guide) {
    case Guide::timeline: return L10nKeys::GuidanceCard::timelineTitle;
    case Guide::waveform: return L10nKeys::GuidanceCard::waveformTitle;
    case Guide::quickCut: return L10nKeys::GuidanceCard::quickCutTitle;
    }
    return L10nKeys::GuidanceCard::timelineTitle;
}

// Looks the texts up anew on each call. The result is a snapshot and does not follow a later
// change of language.
QList<GuidanceCard::GuideRow> GuidanceCard::rows(Guide guide)
{
    QList<GuideRow> result;
    for (const GestureEntry &entry : gestureEntries(guide))
        result.append({QString::fromLatin1(entry.icon), L10n::text(*entry.label), L10n::text(*entry.detail)});
    return result;
}

// Sets all texts, then gives the term column one width for all rows: the widest unbreakable piece
// plus a pixel, held between 76 and 105. A widest piece of 90 gives 91, one of 50 leaves 76, and
// one of 120 is cut to 105.
void GuidanceCard::retranslate()
{
    m_title->setText(L10n::text(titleKey(m_guide)));
    const QList<GuideRow> texts = rows(m_guide);
    int termWidth = kTermWidth;
    for (int i = 0; i < texts.size() && i < m_rowLabels.size(); ++i) {
        m_rowLabels[i]->setText(texts[i].label);
        m_rowDetails[i]->setText(texts[i].detail);
        // Makes sure the style has been applied to the label, so that the font measured is the one
        // it is drawn with.
        m_rowLabels[i]->ensurePolished();
        termWidth = std::max(termWidth, widestWord(m_rowLabels[i]->fontMetrics(), texts[i].label) + 1);
    }
    // A second loop, because the common width is known only after every row has been measured.
    for (QLabel *label : std::as_const(m_rowLabels))
        label->setFixedWidth(std::min(termWidth, kTermWidthLimit));
    m_dismiss->setText(L10n::text(L10nKeys::GuidanceCard::dismiss));
    m_tutorial->setText(L10n::text(L10nKeys::GuidanceCard::openTutorial));
    // Tells the surrounding layout that the card may now ask for another height.
    updateGeometry();
}

// The icons are pixmaps with their colour and pixel ratio already drawn in, so they must be made
// again for a new palette; the labels only need a new text colour.
void GuidanceCard::recolor()
{
    const qreal dpr = devicePixelRatioF();
    m_headerIcon->setPixmap(AppIcons::tinted(headerIcon(m_guide), kHeaderIconSize, Palette::active(), dpr));
    setForeground(m_title, Palette::textPrimary());
    const QList<GestureEntry> &entries = gestureEntries(m_guide);
    for (int i = 0; i < entries.size() && i < m_rowIcons.size(); ++i) {
        m_rowIcons[i]->setPixmap(
            AppIcons::tinted(QString::fromLatin1(entries[i].icon), kRowIconSize, Palette::textSecondary(), dpr));
        setForeground(m_rowLabels[i], Palette::textPrimary());
        setForeground(m_rowDetails[i], Palette::textSecondary());
    }
    // Repaints the divider too, which the card itself draws in a palette colour.
    update();
}

void GuidanceCard::paintEvent(QPaintEvent *)
{
    // Drawn by the card rather than by a widget filling its own background:
    // such a widget counts as opaque, and over the playing video it would
    // cut its line out of every picture's repaint, turning the picture's
    // plain copy to the screen into a blend line by line.
    QPainter painter(this);
    // The divider is a direct child, so its geometry is already in the card's coordinates.
    painter.fillRect(m_divider->geometry(), Palette::separator());
}

void GuidanceCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
        // This sets palettes on the child labels only, so it does not send the card another
        // palette change and cannot loop.
        recolor();
        break;
    default:
        break;
    }
}
