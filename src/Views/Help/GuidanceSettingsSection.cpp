/*
 * Builds a settings card whose buttons act on the guidance store or open the tutorial window. The
 * constructor creates the labels and buttons without text, then refresh() fills in the wording and
 * label colours. The same refresh() runs again when the language or the application palette
 * changes, so new text belongs there and not in the constructor.
 */
#include "Views/Help/GuidanceSettingsSection.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Components/WrappingRowLayout.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Guidance.h"
#include "Localization/LocalizationStore.h"
#include "Desktop/AuxiliaryWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using Guide = GuidanceStore::Guide;
// The constructor makes the review buttons in this order and refresh() labels them by position, so
// both must go by this array. A guide added here also needs a case in displayNameKey.
constexpr Guide kGuides[] = {Guide::timeline, Guide::waveform, Guide::quickCut};

const L10nKey &displayNameKey(Guide guide)
{
    // Without a default the compiler can warn about a guide that has no case; the return after the
    // switch serves a value outside the enum.
    switch (guide) {
    case Guide::timeline: return L10nKeys::Guidance::guideTimeline;
    case Guide::waveform: return L10nKeys::Guidance::guideWaveform;
    case Guide::quickCut: return L10nKeys::Guidance::guideQuickCut;
    }
    return L10nKeys::Guidance::guideTimeline;
}

} // namespace

GuidanceSettingsSection::GuidanceSettingsSection(GuidanceStore *store, WindowOpener openWindow, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("guidanceSettingsSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    QFont headline = Typography::body();
    headline.setWeight(QFont::DemiBold);
    m_title = plainLabel(headline, this);
    stack->addWidget(m_title);
    m_intro = plainLabel(Typography::caption(), this);
    m_intro->setWordWrap(true);
    stack->addWidget(m_intro);

    // The review and reset buttons start a new line where the page is too
    // narrow for all four (long labels in some languages).
    auto *buttons = new WrappingRowLayout(nullptr, 4, 4);
    for (Guide guide : kGuides) {
        auto *button = new AppButton(QString(), AppButtonStyle::quiet(), this);
        // The guide is captured by value, as the loop variable is gone by the time of a click.
        // m_store is a QPointer: once the store is destroyed it reads null and the click does
        // nothing.
        connect(button, &QAbstractButton::clicked, this, [this, guide] {
            if (m_store)
                m_store->review(guide);
        });
        buttons->addWidget(button);
        m_review.append(button);
    }
    m_reset = new AppButton(QString(), AppButtonStyle::quiet(), this);
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->resetAll();
    });
    buttons->addWidget(m_reset);
    // The row layout was created without a parent; the stack takes ownership of it here.
    stack->addLayout(buttons);

    auto *tutorialRow = new QHBoxLayout();
    tutorialRow->setSpacing(8);
    m_tutorial = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_tutorial->setSystemImage(QStringLiteral("book"));
    connect(m_tutorial, &QAbstractButton::clicked, this, [this] {
        // The opener may be empty, and calling an empty std::function would throw.
        if (m_openWindow)
            m_openWindow(AuxiliaryWindow::tutorialId);
    });
    tutorialRow->addWidget(m_tutorial);
    m_summary = plainLabel(Typography::micro(), this);
    m_summary->setWordWrap(true);
    // The stretch gives the summary the width left beside the button, within which it wraps.
    tutorialRow->addWidget(m_summary, 1);
    stack->addLayout(tutorialRow);
    m_versionReset = plainLabel(Typography::micro(), this);
    m_versionReset->setWordWrap(true);
    stack->addWidget(m_versionReset);

    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &GuidanceSettingsSection::refresh);
    // The first call gives the widgets their text, so it must come after they all exist.
    refresh();
}

void GuidanceSettingsSection::refresh()
{
    namespace G = L10nKeys::Guidance;
    m_title->setText(L10n::text(G::title));
    m_intro->setText(L10n::text(G::intro));
    for (int i = 0; i < m_review.size(); ++i) {
        // Two lookups: the guide's name in the current language, then the button text with that
        // name put in. For i = 1 the name is that of the waveform guide.
        m_review[i]->setText(L10n::text(G::review, {L10n::text(displayNameKey(kGuides[i]))}));
        m_review[i]->setToolTip(L10n::text(G::reviewHelp));
    }
    m_reset->setText(L10n::text(G::reset));
    m_reset->setToolTip(L10n::text(G::resetHelp));
    m_tutorial->setText(L10n::text(G::openTutorial));
    m_summary->setText(L10n::text(G::tutorialSummary));
    m_versionReset->setText(L10n::text(G::versionReset));
    // Colours are handed over as values taken from the current scheme, so they have to be set
    // again after a switch.
    Foreground::set(m_title, Palette::textPrimary());
    for (QLabel *label : {m_intro, m_summary, m_versionReset})
        Foreground::set(label, Palette::textSecondary());
}

void GuidanceSettingsSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    // Read at paint time, so the card's ground needs no step in refresh().
    painter.fillPath(card, Palette::surfaceCard());
}

void GuidanceSettingsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Sent when the palette of the whole application changes; a palette set on this widget alone
    // arrives as PaletteChange and is passed over.
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}
