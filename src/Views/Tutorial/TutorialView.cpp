/*
 * Builds the tutorial from plain data: tabs() describes the tabs as sections of rows, and
 * refresh() turns that description into widgets. The constructor sets up the header and one empty
 * scroll area per tab, then calls refresh(), which runs again when the language revision or the
 * application palette changes. sectionView() picks the widget for a row from the fields that are
 * set, so a row's data decides how it is drawn. Page contents are replaced whole, not patched.
 */
#include "Views/Tutorial/TutorialView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/Settings.h"
#include "Localization/L10nKeys/Tutorial.h"
#include "Localization/LocalizationStore.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Views/Shared/GuidanceCard.h"
#include "Views/Shared/GuideFonts.h"
#include "Views/Shared/RoundedFill.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

namespace T = L10nKeys::Tutorial;
using Row = TutorialView::Row;
using Section = TutorialView::Section;

// Looks the text up at the moment of the call and keeps nothing, so a language change takes effect
// once refresh() has run tabs() again.
QString t(const L10nKey &key)
{
    return L10n::text(key);
}

// Numbers title and detail pairs in the order given. The counter is raised before use, so four
// pairs give 1 to 4 and none gets 0, which sectionView() would not take for a step. Keys are
// passed by address, so the list copies none of them.
QList<Row> steps(std::initializer_list<std::pair<const L10nKey *, const L10nKey *>> entries)
{
    QList<Row> rows;
    qint64 index = 0;
    for (const auto &[title, detail] : entries)
        rows.append({++index, {}, t(*title), t(*detail)});
    return rows;
}

// Index 0 and a set icon make these rows gestures for sectionView(); a guide row with an empty
// icon would be drawn as a term.
QList<Row> gestures(GuidanceStore::Guide guide)
{
    // The guides' cards show the same gestures: one table for both.
    QList<Row> rows;
    for (const GuidanceCard::GuideRow &row : GuidanceCard::rows(guide))
        rows.append({0, row.icon, row.label, row.detail});
    return rows;
}

QFont bodyMedium()
{
    QFont font = Typography::body();
    font.setWeight(QFont::Medium);
    return font;
}

QLabel *detailLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(GuideFonts::callout(), parent);
    label->setWordWrap(true);
    label->setText(text);
    Foreground::set(label, Palette::textSecondary());
    return label;
}

QWidget *stepRow(const Row &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *badge = new RoundedFill([] { return Palette::activeSoft(); }, RoundedFill::capsule, widget);
    badge->setFixedSize(22, 22);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    QFont numberFont = Typography::caption();
    numberFont.setWeight(QFont::DemiBold);
    QLabel *number = plainLabel(Typography::numeric(numberFont), badge);
    number->setAlignment(Qt::AlignCenter);
    // Formatted by the app's locale, so the digits follow it too.
    number->setText(LocalizationStore::shared().locale().toString(row.index));
    Foreground::set(number, Palette::active());
    badgeLayout->addWidget(number);
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel *title = plainLabel(bodyMedium(), widget);
    title->setText(row.label);
    Foreground::set(title, Palette::textPrimary());
    texts->addWidget(title);
    texts->addWidget(detailLabel(row.detail, widget));
    layout->addLayout(texts, 1);
    return widget;
}

// Three columns: the icon at 20, the label at 120 and the detail in the rest. With two gaps of 8
// the details start at 156 in each row, so they line up down the card.
QWidget *gestureRow(const Row &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(widget);
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setPixmap(AppIcons::tinted(row.icon, 12, Palette::textSecondary(), widget->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel *label = plainLabel(GuideFonts::callout(), widget);
    label->setFixedWidth(120);
    label->setWordWrap(true);
    label->setText(row.label);
    Foreground::set(label, Palette::textPrimary());
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(detailLabel(row.detail, widget), 1, Qt::AlignTop);
    return widget;
}

// The fixed 96 for the term and the gap of 12 start each detail at 108; a long term wraps within
// its column.
QWidget *termRow(const Row &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel *term = plainLabel(bodyMedium(), widget);
    term->setFixedWidth(96);
    term->setWordWrap(true);
    term->setText(row.label);
    Foreground::set(term, Palette::textPrimary());
    layout->addWidget(term, 0, Qt::AlignTop);
    layout->addWidget(detailLabel(row.detail, widget), 1, Qt::AlignTop);
    return widget;
}

QWidget *sectionView(const Section &section, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new QVBoxLayout();
    heading->setSpacing(2);
    QLabel *title = plainLabel(GuideFonts::headline(), widget);
    title->setText(section.title);
    Foreground::set(title, Palette::textPrimary());
    heading->addWidget(title);
    heading->addWidget(detailLabel(section.subtitle, widget));
    column->addLayout(heading);
    auto *card = new RoundedFill([] { return Palette::surfaceCard(); }, 10, widget);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);
    for (const Row &row : section.rows) {
        // The number is tested first, then the icon: index 2 gives a step, index 0 with "scroll" a
        // gesture, and index 0 without an icon a term. A row with both set is drawn as a step and
        // its icon is not shown.
        if (row.index > 0)
            rows->addWidget(stepRow(row, card));
        else if (!row.icon.isEmpty())
            rows->addWidget(gestureRow(row, card));
        else
            rows->addWidget(termRow(row, card));
    }
    column->addWidget(card);
    return widget;
}

QWidget *noteView(const QString &text, QWidget *parent)
{
    auto *note = new RoundedFill([] { return Palette::surfaceInset(); }, 10, parent);
    auto *layout = new QHBoxLayout(note);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *icon = new QLabel(note);
    icon->setPixmap(AppIcons::tinted(QStringLiteral("lightbulb"), 14, Palette::warning(), note->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(detailLabel(text, note), 1, Qt::AlignTop);
    return note;
}

} // namespace

// Builds the whole description anew on each call and holds no state, so it can be called without a
// view. The order matters: refresh() writes entry i to page i.
QList<TutorialView::Tab> TutorialView::tabs()
{
    using Guide = GuidanceStore::Guide;
    const QList<Row> timeField = {
        {0, QStringLiteral("cursorarrow.click"), t(T::gestureClickSegment), t(T::gestureClickSegmentDetail)},
        {0, QStringLiteral("scroll"), t(T::gestureScroll), t(T::gestureScrollDetail)},
        {0, QStringLiteral("arrow.right.to.line"), t(T::gestureTab), t(T::gestureTabDetail)},
        {0, QStringLiteral("return"), t(T::gestureReturn), t(T::gestureReturnDetail)},
        {0, QStringLiteral("escape"), t(T::gestureEscape), t(T::gestureEscapeDetail)},
        {0, QStringLiteral("cursorarrow.click.2"), t(T::gestureClickOutside), t(T::gestureClickOutsideDetail)},
    };
    // With neither number nor icon these become term rows. Four of them take their label from the
    // Segment and Settings keys, so a new wording there shows here too.
    const QList<Row> terms = {
        {0, {}, t(L10nKeys::Segment::exportMaster), t(T::termMasterDetail)},
        {0, {}, t(L10nKeys::Segment::discard), t(T::termDiscardDetail)},
        {0, {}, t(L10nKeys::Segment::exportProxy), t(T::termProxyDetail)},
        {0, {}, t(L10nKeys::Settings::pageSpeedPresets), t(T::termSpeedDetail)},
        {0, {}, t(T::termTemplate), t(T::termTemplateDetail)},
        {0, {}, t(T::termPoi), t(T::termPoiDetail)},
    };
    // Four entries for the four pages made in the constructor; a fifth would not show until the
    // loop there makes a fifth page. Each steps() call starts again at 1, so the three workflows
    // are numbered separately. An empty last field means no note.
    return {
        {t(T::tabQuickStart), QStringLiteral("sparkles"),
         {{t(T::quickStartTitle), t(T::quickStartSubtitle),
           steps({{&T::quickStartStep1Title, &T::quickStartStep1Detail},
                  {&T::quickStartStep2Title, &T::quickStartStep2Detail},
                  {&T::quickStartStep3Title, &T::quickStartStep3Detail},
                  {&T::quickStartStep4Title, &T::quickStartStep4Detail}})}},
         t(T::note)},
        {t(T::tabGestures), QStringLiteral("hand.draw"),
         {{t(T::gestureTimelineTitle), t(T::gestureTimelineSubtitle), gestures(Guide::timeline)},
          {t(T::gestureWaveformTitle), t(T::gestureWaveformSubtitle), gestures(Guide::waveform)},
          {t(T::gestureTimeFieldTitle), t(T::gestureTimeFieldSubtitle), timeField},
          {t(T::gestureQuickCutTitle), t(T::gestureQuickCutSubtitle), gestures(Guide::quickCut)}},
         {}},
        {t(T::tabTerms), QStringLiteral("text.book.closed"), {{t(T::termsTitle), t(T::termsSubtitle), terms}}, {}},
        {t(T::tabWorkflows), QStringLiteral("list.bullet.rectangle"),
         {{t(T::workflowRecognizeTitle), t(T::workflowRecognizeSubtitle),
           steps({{&T::workflowRecognizeStep1Title, &T::workflowRecognizeStep1Detail},
                  {&T::workflowRecognizeStep2Title, &T::workflowRecognizeStep2Detail},
                  {&T::workflowRecognizeStep3Title, &T::workflowRecognizeStep3Detail}})},
          {t(T::workflowManualTitle), t(T::workflowManualSubtitle),
           steps({{&T::workflowManualStep1Title, &T::workflowManualStep1Detail},
                  {&T::workflowManualStep2Title, &T::workflowManualStep2Detail},
                  {&T::workflowManualStep3Title, &T::workflowManualStep3Detail}})},
          {t(T::workflowBatchTitle), t(T::workflowBatchSubtitle),
           steps({{&T::workflowBatchStep1Title, &T::workflowBatchStep1Detail},
                  {&T::workflowBatchStep2Title, &T::workflowBatchStep2Detail},
                  {&T::workflowBatchStep3Title, &T::workflowBatchStep3Detail}})}},
         {}},
    };
}

TutorialView::TutorialView(WindowOpener openWindow, QWidget *parent)
    : QWidget(parent)
    , m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("tutorialView"));
    // Small enough for half a laptop screen and an 800 × 600 one, with the
    // window's frame: the tabs' pages scroll and their texts wrap.
    setMinimumSize(480, 400);
    AppSurface::appSurfaceBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = plainLabel(GuideFonts::pageTitle(), this);
    m_subtitle = plainLabel(GuideFonts::callout(), this);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_help = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_help->setSystemImage(QStringLiteral("keyboard"));
    // Calling an empty std::function throws, so without an opener the button does nothing.
    connect(m_help, &QAbstractButton::clicked, this, [this] {
        if (m_openWindow)
            m_openWindow(AuxiliaryWindow::helpId);
    });
    header->addWidget(m_help, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new DividerLine(this));

    auto *tabArea = new QVBoxLayout();
    tabArea->setContentsMargins(12, 12, 12, 12);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    for (int i = 0; i < 4; ++i) {
        auto *page = new QScrollArea(m_tabs);
        // The content follows the width of the area, so its texts wrap and the horizontal scroll
        // bar can stay off.
        page->setWidgetResizable(true);
        page->setFrameShape(QFrame::NoFrame);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tabs->addTab(page, QString());
        m_pages.append(page);
    }
    tabArea->addWidget(m_tabs);
    column->addLayout(tabArea, 1);

    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &TutorialView::refresh);
    refresh();
}

// findChildren() goes through the children in order and descends into each, and the rows create
// their labels in reading order, so the texts come out that way. Step numbers are included; icon
// labels are left out, because a label with a pixmap has no text.
QStringList TutorialView::shownTexts(int index) const
{
    QStringList texts;
    // The range is tested before the list is indexed: -1 or 4 gives an empty list, as does a page
    // without content.
    if (index < 0 || index >= m_pages.size() || !m_pages[index]->widget())
        return texts;
    for (const QLabel *label : m_pages[index]->widget()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Icons are pixmaps with their tint drawn in, and label colours are picked while the rows are
// built, so a palette change is answered with a full refresh.
void TutorialView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

// Updates the header in place and replaces the content of each page. The tab widget and its pages
// are kept, which is why the selected tab survives.
void TutorialView::refresh()
{
    m_title->setText(t(T::title));
    Foreground::set(m_title, Palette::textPrimary());
    m_subtitle->setText(t(T::subtitle));
    Foreground::set(m_subtitle, Palette::textSecondary());
    m_help->setText(t(T::openHelp));

    const QList<Tab> content = tabs();
    for (int i = 0; i < content.size() && i < m_pages.size(); ++i) {
        const Tab &tab = content[i];
        m_tabs->setTabText(i, tab.title);
        m_tabs->setTabIcon(i, QIcon(AppIcons::tinted(tab.icon, 14, Palette::textSecondary(), devicePixelRatioF())));
        auto *body = new QWidget();
        auto *sections = new QVBoxLayout(body);
        sections->setContentsMargins(12, 12, 12, 12);
        sections->setSpacing(16);
        for (const Section &section : tab.sections)
            sections->addWidget(sectionView(section, body));
        if (!tab.note.isEmpty())
            sections->addWidget(noteView(tab.note, body));
        // Takes up the spare height, so a short tab stays at the top instead of spreading its
        // sections.
        sections->addStretch(1);
        // setWidget() deletes the widget it replaces at once. Taking the old one out first allows
        // deleteLater(), which waits until handlers still running on it have returned.
        QWidget *old = m_pages[i]->takeWidget();
        m_pages[i]->setWidget(body);
        if (old)
            old->deleteLater();
    }
}
