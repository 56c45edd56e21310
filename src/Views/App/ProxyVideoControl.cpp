/*
 * Derives one of four states from the video store and shows the matching child: the spinner row,
 * the source capsule or the generate button. The state is not cached: state() reads the store on
 * each call, and follow() applies the result after store signals, requester notifications and
 * retranslate(). Clicks ask the store or the requester to act and leave the display to those
 * notifications. The video store must be non-null and outlive the control, while the requester,
 * batch and toast store may be null.
 */
#include "Views/App/ProxyVideoControl.h"

#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/TintedCapsuleButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/Task.h"
#include "Stores/BatchActivity.h"
#include "Stores/Export/ProxyGenerationRequester.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

ProxyVideoControl::ProxyVideoControl(VideoStore *videoStore, ProxyGenerationRequester *requester,
                                     BatchActivity *batch, ToastStore *toastStore, QWidget *parent)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_requester(requester)
    , m_batch(batch)
    , m_toastStore(toastStore)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Spinner and label share a container, so follow() shows or hides both with one call while
    // setGeneratingTextShown() still governs the label alone.
    m_generating = new QWidget(this);
    auto *generatingRow = new QHBoxLayout(m_generating);
    generatingRow->setContentsMargins(0, 0, 0, 0);
    generatingRow->setSpacing(4);
    m_spinner = new ActivitySpinner(14, m_generating);
    m_generatingLabel = new QLabel(m_generating);
    m_generatingLabel->setFont(Typography::caption());
    generatingRow->addWidget(m_spinner);
    generatingRow->addWidget(m_generatingLabel);
    row->addWidget(m_generating);

    m_source = new TintedCapsuleButton(this);
    m_source->setVerticalPadding(2);
    // The window's keys (Space, Return) must reach the player, not this button.
    m_source->setFocusPolicy(Qt::NoFocus);
    connect(m_source, &QAbstractButton::clicked, this, &ProxyVideoControl::toggleSource);
    row->addWidget(m_source);

    m_generate = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), this);
    m_generate->setSystemImage(QStringLiteral("bolt.horizontal"));
    m_generate->setFocusPolicy(Qt::NoFocus);
    connect(m_generate, &QAbstractButton::clicked, this, &ProxyVideoControl::startGeneration);
    row->addWidget(m_generate);

    // One signal for each value that state() reads. The braced list deduces a single pointer type,
    // so a signal added here must have the same signature as the others.
    for (auto signal : {&VideoStore::isGeneratingProxyChanged, &VideoStore::proxyVideoPathChanged,
                        &VideoStore::isUsingProxyChanged})
        connect(videoStore, signal, this, &ProxyVideoControl::follow);
    // Whether an export is running comes from the requester, not the video store, so it needs its
    // own route to follow().
    if (m_requester)
        m_requester->observe(this, [this] { follow(); });
    // Fills the texts left empty above and, through its closing follow(), applies the first state.
    retranslate();
}

void ProxyVideoControl::setGeneratingTextShown(bool shown)
{
    if (m_generatingTextShown == shown)
        return;
    // Kept as a flag because the label's isVisible() is also false whenever its container is
    // hidden, so it could not answer isGeneratingTextShown().
    m_generatingTextShown = shown;
    m_generatingLabel->setVisible(shown);
}

int ProxyVideoControl::generatingTextWidth() const
{
    if (state() != State::generating)
        return 0;
    // Taken from the size hint, so the answer is the same with the text shown or hidden, and a
    // toolbar can ask what bringing it back would cost. A hint of 80 with the row's spacing of 4
    // gives 84.
    return m_generatingLabel->sizeHint().width() + m_generating->layout()->spacing();
}

void ProxyVideoControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ProxyVideoControl::retranslate()
{
    m_generatingLabel->setText(L10n::text(L10nKeys::Root::proxyGenerating));
    Foreground::set(m_generatingLabel, Palette::textSecondary());
    m_generating->setToolTip(L10n::text(L10nKeys::Root::proxyGeneratingHelp));
    m_generate->setAccessibleName(L10n::text(L10nKeys::Root::proxyGenerateLabel));
    // The capsule's text and the state-dependent tooltips are localized as well, but are set in
    // follow().
    follow();
}

ProxyVideoControl::State ProxyVideoControl::state() const
{
    // Generation is tested first and wins over an existing proxy: with a path set and generation
    // running, the spinner shows and the capsule is hidden. Which file is playing matters only
    // once a path exists.
    if (m_videoStore->isGeneratingProxy())
        return State::generating;
    if (!m_videoStore->proxyVideoPath())
        return State::noProxy;
    return m_videoStore->isUsingProxy() ? State::playingProxy : State::playingOriginal;
}

void ProxyVideoControl::follow()
{
    const State now = state();
    m_generating->setVisible(now == State::generating);
    const bool capsule = now == State::playingProxy || now == State::playingOriginal;
    m_source->setVisible(capsule);
    if (capsule) {
        const bool proxy = now == State::playingProxy;
        m_source->setSystemImage(proxy ? QStringLiteral("speed") : QStringLiteral("film"));
        m_source->setText(L10n::text(proxy ? L10nKeys::Root::proxySourceProxy : L10nKeys::Root::proxySourceOriginal));
        if (proxy)
            m_source->setTint([] { return Palette::success(); });
        else
            m_source->setTint([] { return Palette::textSecondary(); });
        m_source->setToolTip(
            L10n::text(proxy ? L10nKeys::Root::proxyUsingProxyHelp : L10nKeys::Root::proxyUsingOriginalHelp));
    }
    m_generate->setVisible(now == State::noProxy && m_requester);
    // Done in every state, so the button is already right when noProxy next shows it.
    // startGeneration() does not test for an export itself; the disabled button is what stops the
    // click.
    if (m_requester) {
        const bool exporting = m_requester->isExporting();
        m_generate->setEnabled(!exporting);
        m_generate->setToolTip(
            L10n::text(exporting ? L10nKeys::Root::proxyExportingHelp : L10nKeys::Root::proxyGenerateHelp));
    }
}

void ProxyVideoControl::toggleSource()
{
    // Decided from the store at click time, not from the capsule's text. The capsule changes when
    // isUsingProxyChanged arrives.
    if (m_videoStore->isUsingProxy())
        m_videoStore->switchToOriginalVideo();
    else
        m_videoStore->switchToProxyVideo();
}

void ProxyVideoControl::startGeneration()
{
    if (!m_requester)
        return;
    // A missing batch object counts as idle, so the request goes straight through.
    if (!m_batch || !m_batch->isRunning()) {
        m_requester->generateProxy();
        return;
    }
    // One run at a time: while a batch runs the request is refused and the
    // user is told which batch holds the workflow.
    const std::optional<BatchActivity::Operation> operation = m_batch->selectedOperation();
    // A running batch with no selected operation has no title to give, so the message uses the
    // generic name.
    const QString name = operation ? operation->title : L10n::text(L10nKeys::Task::batchFallback);
    if (m_toastStore)
        m_toastStore->show(L10n::text(L10nKeys::Root::batchBusy, {name}),
                           ToastStore::noticeSeconds, ToastKind::warning);
}
