/*
 * Builds the feedback page and keeps it in step with the feedback store. The constructor creates
 * the widgets without wording, connects the signals and then calls retranslate(), which fills in
 * the texts and runs the refresh methods once, so a new page is complete before it is shown. From
 * then on data goes one way round: a button starts a store call, the store changes its state and
 * signals, and a refresh method reads that state again. Category codes and category buttons run in
 * parallel, so position i means the same category in both.
 */
#include "Views/Settings/FeedbackSettingsView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Feedback.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Update/FeedbackStore.h"
#include "Views/Settings/FeedbackRow.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace K = L10nKeys::Feedback;

// The constructor makes the buttons by walking this array, so a code added or moved here takes its
// button along.
constexpr qint64 categoryCodes[] = {1, 2, 3, 4};
constexpr int kContactWidth = 260;

// Starts a store call and lets it run; the page does not wait for it.
void launch(QObject *context, QCoro::Task<void> task)
{
    // The callback is empty because outcomes arrive as store signals. QCoro does not call it once
    // `context` is gone.
    QCoro::connect(std::move(task), context, [] {});
}

} // namespace

// The store is not owned. With a null store the page still builds: submitting stays off and the
// history shows its empty state.
FeedbackSettingsView::FeedbackSettingsView(FeedbackStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // Introduction.
    auto *introSection = form->addSection();
    m_intro = plainLabel(Typography::body(), introSection);
    m_intro->setWordWrap(true);
    introSection->addRow(m_intro);

    // The form.
    auto *formSection = form->addSection();
    auto *picker = new QWidget(formSection);
    picker->setObjectName(QStringLiteral("feedbackCategoryPicker"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(4);
    for (qint64 code : categoryCodes) {
        auto *button = new AppButton(QString(), AppButtonStyle::secondary(), picker);
        button->setObjectName(QStringLiteral("feedback.category.%1").arg(code));
        // `code` is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(button, &QAbstractButton::clicked, this, [this, code] { setCategory(code); });
        m_categories.append(button);
        segments->addWidget(button, 1);
    }
    formSection->addRow(picker);

    m_content = new AppTextField(QString(), AppTextField::Kind::multiline, AppTextField::Size::regular, formSection);
    m_content->setMultilineStyle(AppTextField::MultilineStyle::prose);
    m_content->setMultilineHeight(96);
    formSection->addRow(m_content);

    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    m_hint = plainLabel(Typography::caption(), formSection);
    m_counter = plainLabel(Typography::numeric(Typography::caption()), formSection);
    hintRow->addWidget(m_hint);
    hintRow->addStretch(1);
    hintRow->addWidget(m_counter);
    formSection->addLayout(hintRow);

    auto *contactRow = new QHBoxLayout;
    m_contactLabel = plainLabel(Typography::body(), formSection);
    m_contact = new AppTextField(QString(), AppTextField::Kind::text, AppTextField::Size::regular, formSection);
    // 260 wide, unless the language's placeholder needs more to be read whole.
    m_contact->setWidthFittingPlaceholder(kContactWidth);
    contactRow->addWidget(m_contactLabel);
    contactRow->addStretch(1);
    contactRow->addWidget(m_contact);
    formSection->addLayout(contactRow);

    auto *submitRow = new QHBoxLayout;
    submitRow->setSpacing(10);
    m_resultIcon = new QLabel(formSection);
    m_resultIcon->setFixedSize(16, 16);
    m_result = plainLabel(Typography::body(), formSection);
    m_result->setWordWrap(true);
    m_submit = new AppButton(QString(), AppButtonStyle::primary(), formSection);
    m_submit->setObjectName(QStringLiteral("feedbackSubmit"));
    submitRow->addWidget(m_resultIcon, 0, Qt::AlignVCenter);
    submitRow->addWidget(m_result, 1);
    submitRow->addWidget(m_submit, 0, Qt::AlignVCenter);
    formSection->addLayout(submitRow);

    // The history.
    m_historySection = form->addSection();
    auto *historyHeader = new QHBoxLayout;
    m_historyTitle = plainLabel(semiboldFont(), m_historySection);
    m_refresh = new AppButton(QString(), AppButtonStyle::quiet(), m_historySection);
    m_refresh->setObjectName(QStringLiteral("feedbackRefresh"));
    m_refresh->setSystemImage(QStringLiteral("arrow.clockwise"));
    historyHeader->addWidget(m_historyTitle);
    historyHeader->addStretch(1);
    historyHeader->addWidget(m_refresh);
    m_historySection->addLayout(historyHeader);

    // The empty state, the loading row and the list are stacked in one section; refreshHistory()
    // shows exactly one of them.
    m_emptyState = new QWidget(m_historySection);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 2, 0, 2);
    empty->setSpacing(4);
    m_emptyTitle = plainLabel(Typography::body(), m_emptyState);
    m_emptyHint = plainLabel(Typography::caption(), m_emptyState);
    m_emptyHint->setWordWrap(true);
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyHint);
    m_historySection->addRow(m_emptyState);

    m_loadingRow = new QWidget(m_historySection);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    m_loadingSpinner = new ActivitySpinner(16, m_loadingRow);
    m_loadingText = plainLabel(Typography::body(), m_loadingRow);
    loading->addWidget(m_loadingSpinner);
    loading->addWidget(m_loadingText);
    loading->addStretch(1);
    m_historySection->addRow(m_loadingRow);

    m_list = new QWidget(m_historySection);
    m_listRows = new QVBoxLayout(m_list);
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(8);
    // Goes into the layout first; rows are later inserted above it by index, so it stays last. As
    // a child of m_list it disappears with the list.
    m_loadMore = new AppButton(QString(), AppButtonStyle::secondary(), m_list);
    m_loadMore->setObjectName(QStringLiteral("feedbackLoadMore"));
    m_listRows->addWidget(m_loadMore, 0, Qt::AlignLeft);
    m_historySection->addRow(m_list);

    connect(m_content, &AppTextField::textChanged, this, &FeedbackSettingsView::refreshForm);
    // canSubmit() is asked again at the click, because the button's enabled state is only as
    // recent as the last refreshForm().
    connect(m_submit, &QAbstractButton::clicked, this, [this] {
        if (m_store && canSubmit())
            launch(this, m_store->submit(m_category, m_content->text(), m_contact->text()));
    });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            launch(this, m_store->reload());
    });
    connect(m_loadMore, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            launch(this, m_store->loadMore());
    });
    if (m_store) {
        FeedbackStore *s = m_store;
        connect(s, &FeedbackStore::isSubmittingChanged, this, &FeedbackSettingsView::refreshForm);
        connect(s, &FeedbackStore::errorMessageChanged, this, &FeedbackSettingsView::refreshResult);
        // Acts on the notice's current value: a change that leaves it unset keeps the typed text
        // and just refreshes the result line.
        connect(s, &FeedbackStore::noticeMessageChanged, this, [this] {
            // A post went through: the text is done with; category and contact stay.
            if (m_store && m_store->noticeMessage())
                setContent(QString());
            refreshResult();
        });
        // These four signals feed one decision: which history state shows, and whether more can be
        // loaded, depends on token, loading flag, items and total together.
        for (auto signal : {&FeedbackStore::itemsChanged, &FeedbackStore::totalChanged,
                            &FeedbackStore::isLoadingChanged, &FeedbackStore::hasTokenChanged})
            connect(s, signal, this, &FeedbackSettingsView::refreshHistory);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &FeedbackSettingsView::retranslate);
    // Needed once by hand, as the widgets above were made with empty texts and no history state
    // has been chosen yet.
    retranslate();
}

QFont FeedbackSettingsView::semiboldFont()
{
    QFont font = Typography::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

// Makes the button with the matching code primary and the others secondary; code 3 highlights
// index 2. The form needs no refresh, since canSubmit() does not depend on the category.
void FeedbackSettingsView::setCategory(qint64 category)
{
    m_category = category;
    for (int i = 0; i < m_categories.size(); ++i)
        m_categories[i]->setButtonStyle(categoryCodes[i] == m_category ? AppButtonStyle::primary()
                                                                        : AppButtonStyle::secondary());
}

// refreshForm() is called by hand because setting the text from code does not raise textChanged;
// without it the counter and the submit button would still describe the old text.
void FeedbackSettingsView::setContent(const QString &text)
{
    m_content->setText(text);
    refreshForm();
}

// Null for a code that is not in categoryCodes.
AppButton *FeedbackSettingsView::categoryButton(qint64 category) const
{
    for (int i = 0; i < m_categories.size(); ++i)
        if (categoryCodes[i] == category)
            return m_categories[i];
    return nullptr;
}

// isHidden() reflects the button's own flag, set by refreshHistory(), so the answer holds even
// while the page is not on screen.
AppButton *FeedbackSettingsView::refreshButton() const
{
    return m_refresh->isHidden() ? nullptr : m_refresh;
}

// Both flags matter: with no items and a total of 5 the button's own flag says shown, although its
// parent list is hidden.
AppButton *FeedbackSettingsView::loadMoreButton() const
{
    return m_list->isHidden() || m_loadMore->isHidden() ? nullptr : m_loadMore;
}

// The one rule for sending, used for the button's enabled state and at the click. The store is
// tested first, so a missing one gives false before anything is read from it.
bool FeedbackSettingsView::canSubmit() const
{
    return m_store && m_store->isConfigured() && !m_store->isSubmitting()
        && FeedbackStore::isAcceptableContent(m_content->text());
}

QString FeedbackSettingsView::counterText() const
{
    return m_counter->text();
}

QString FeedbackSettingsView::resultText() const
{
    return m_result->text();
}

// Reads the property refreshResult() leaves on the icon, since a pixmap cannot tell which symbol
// it was drawn from.
QString FeedbackSettingsView::resultSymbol() const
{
    return m_resultIcon->property("symbol").toString();
}

// Reports what refreshHistory() last decided, read back from the widgets' flags rather than from
// the store.
FeedbackSettingsView::History FeedbackSettingsView::history() const
{
    if (!m_list->isHidden())
        return History::list;
    if (!m_loadingRow->isHidden())
        return History::loading;
    return History::empty;
}

void FeedbackSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_didLoad && m_store) {
        // Set before the call starts, so showing the page again does not start a second read.
        // Without a store the flag stays unset.
        m_didLoad = true;
        launch(this, m_store->reload());
    }
}

void FeedbackSettingsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// Besides the fixed texts this refreshes the parts whose wording depends on state, such as the
// submit and load-more buttons.
void FeedbackSettingsView::retranslate()
{
    m_intro->setText(L10n::text(K::intro));
    for (int i = 0; i < m_categories.size(); ++i)
        m_categories[i]->setText(FeedbackRow::categoryLabel(categoryCodes[i]));
    // The parent is the picker widget made in the constructor; first() needs at least one category
    // button.
    m_categories.first()->parentWidget()->setAccessibleName(L10n::text(K::categoryLabel));
    m_content->setPlaceholder(L10n::text(K::contentPlaceholder));
    m_hint->setText(L10n::text(K::contentHint));
    m_contactLabel->setText(L10n::text(K::contactLabel));
    m_contact->setPlaceholder(L10n::text(K::contactPlaceholder));
    m_historyTitle->setText(L10n::text(K::historyTitle));
    m_refresh->setToolTip(L10n::text(K::historyTitle));
    m_refresh->setAccessibleName(L10n::text(K::historyTitle));
    m_emptyTitle->setText(L10n::text(K::historyEmpty));
    m_emptyHint->setText(L10n::text(K::historyEmptyHint));
    m_loadingText->setText(L10n::text(K::historyLoading));
    // Reapplies the current category, which on the first run gives the default category 1 its
    // primary style.
    setCategory(m_category);
    restyle();
    refreshForm();
    refreshResult();
    refreshHistory();
}

void FeedbackSettingsView::restyle()
{
    Foreground::set(m_intro, Palette::textSecondary());
    Foreground::set(m_hint, Palette::textTertiary());
    Foreground::set(m_counter, Palette::textTertiary());
    Foreground::set(m_emptyTitle, Palette::textSecondary());
    Foreground::set(m_emptyHint, Palette::textTertiary());
    Foreground::set(m_loadingText, Palette::textSecondary());
    // The result icon is a pixmap tinted in advance, so it has to be drawn again when the colours
    // change.
    refreshResult();
}

void FeedbackSettingsView::refreshForm()
{
    // A perceived length of 5 shows as "5 / 2000". The counter only informs; canSubmit() decides.
    m_counter->setText(QString::number(FeedbackStore::perceivedLength(m_content->text())) + QStringLiteral(" / 2000"));
    const bool submitting = m_store && m_store->isSubmitting();
    m_submit->setText(L10n::text(submitting ? K::submitting : K::submit));
    m_submit->setLoading(submitting);
    m_submit->setEnabled(canSubmit());
}

// Picks one message by precedence: not configured, then the notice, then the error. With none of
// them the text is empty and the icon is hidden.
void FeedbackSettingsView::refreshResult()
{
    QString text;
    QString symbol;
    QColor color;
    if (m_store && !m_store->isConfigured()) {
        // Nothing can be sent from this build: say so before the user writes.
        text = L10n::text(K::errorNotConfigured);
        symbol = QStringLiteral("exclamationmark.circle.fill");
        color = Palette::danger();
    } else if (m_store && m_store->noticeMessage()) {
        text = *m_store->noticeMessage();
        symbol = QStringLiteral("checkmark.circle.fill");
        color = Palette::success();
    } else if (m_store && m_store->errorMessage()) {
        text = *m_store->errorMessage();
        symbol = QStringLiteral("exclamationmark.circle.fill");
        color = Palette::danger();
    }
    m_result->setText(text);
    m_resultIcon->setProperty("symbol", symbol);
    m_resultIcon->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        m_resultIcon->setPixmap(AppIcons::tinted(symbol, 14, color, devicePixelRatioF()));
    // `color` is still invalid when no branch matched, so an empty text falls back to the primary
    // text colour.
    Foreground::set(m_result, text.isEmpty() ? Palette::textPrimary() : color);
    refreshForm();
}

// Without a token the empty state shows even if the store has items. While loading with items
// already present, the list stays and its buttons are disabled; the loading row is for a first
// read.
void FeedbackSettingsView::refreshHistory()
{
    const bool hasToken = m_store && m_store->hasToken();
    const bool loading = m_store && m_store->isLoading();
    const QList<CloudFeedbackItem> items = m_store ? m_store->items() : QList<CloudFeedbackItem>();
    m_refresh->setVisible(hasToken);
    m_refresh->setEnabled(!loading);

    const bool showList = hasToken && !items.isEmpty();
    const bool showLoading = hasToken && items.isEmpty() && loading;
    m_list->setVisible(showList);
    m_loadingRow->setVisible(showLoading);
    m_emptyState->setVisible(!showList && !showLoading);

    // One row per item, reusing the rows already made.
    while (m_rows.size() > items.size())
        delete m_rows.takeLast();
    // Going from 2 rows to 5 items updates rows 0 and 1 in place and inserts rows 2, 3 and 4,
    // which moves the load-more button down to index 5.
    for (int i = 0; i < items.size(); ++i) {
        if (i < m_rows.size()) {
            m_rows[i]->setItem(items[i]);
        } else {
            auto *row = new FeedbackRow(items[i], m_list);
            m_listRows->insertWidget(i, row);
            m_rows.append(row);
        }
    }
    // With 20 items and a total of 45 the button shows; at 45 of 45 it hides.
    const bool more = m_store && items.size() < m_store->total();
    m_loadMore->setVisible(more);
    m_loadMore->setText(L10n::text(loading ? K::historyLoading : K::historyLoadMore));
    m_loadMore->setEnabled(!loading);
}
