/*
 * Builds the recognition page from a fixed part, the back end cards and their footer, and a body
 * that is thrown away and rebuilt when the back end or the interface language changes. Choices are
 * written to the configuration store, and its recognitionChanged signal brings them back to the
 * cards, the language picker and the audio quality control. Running subtitle or batch work locks
 * the cards and the picker. For on-device speech, an availability check runs on a worker and a
 * size measurement follows it. A request number, raised by each check and each rebuild, keeps late
 * answers off the status line.
 */
#include "Views/Settings/RecognitionSettingsView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/IcuText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Services/Speech/AppleSpeechSupport.h"
#include "Services/Speech/SpeechAssetDiskUsage.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Stores/BatchActivity.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Config/ApiConfigSection.h"
#include "Views/Config/CloudAccountSection.h"
#include "Views/Config/RecognitionGuideSection.h"
#include "Views/Config/StorageSettingsSection.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Settings/RecognitionBackendCard.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QComboBox>
#include <QCoroCore>
#include <QFutureWatcher>
#include <QLocale>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <unicode/locid.h>

namespace {

namespace R = L10nKeys::Recognition;

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    Foreground::set(label, Palette::textSecondary());
    return label;
}

// The name of a BCP 47 locale in the interface language; the identifier when there is none.
QString localeName(const QString &identifier)
{
    // ICU copies the identifier while constructing the locale, so the temporary UTF-8 buffer may
    // end with the statement.
    const icu::Locale locale(identifier.toUtf8().constData());
    const icu::Locale display(LocalizationStore::shared().activeLanguageID().toUtf8().constData());
    icu::UnicodeString name;
    locale.getDisplayName(display, name);
    const QString text = IcuText::toQString(name);
    return text.isEmpty() ? identifier : text;
}

} // namespace

// The sources are moved into m_sources first, and everything below reads them from there. Each
// source is tested before use, so the page can be built with some of them absent. The signals are
// connected before the closing calls fill in texts, body, lock and keyring note.
RecognitionSettingsView::RecognitionSettingsView(Sources sources, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    outer->addWidget(m_form);

    m_backendSection = m_form->addSection();
    auto *cards = new QWidget(m_backendSection);
    auto *cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 4, 0, 4);
    cardColumn->setSpacing(8);
    for (const RecognitionBackend backend : {RecognitionBackend::cloud, RecognitionBackend::doubao, RecognitionBackend::appleSpeech}) {
        auto *card = new RecognitionBackendCard(backend, cards);
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            // A click on the card already chosen writes nothing. The mark does not move here
            // either: it follows when the store reports the change.
            if (!card->isChosen() && !card->isLocked())
                choose(card->backend());
        });
        cardColumn->addWidget(card);
        // Keyed by the enumeration value, so walking m_cards need not follow the order in which
        // the cards are laid out.
        m_cards.insert(int(backend), card);
    }
    m_backendSection->addRow(cards);

    // The footer: the lock line while locked, then the notes.
    auto *footer = new QWidget(this);
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(4, 0, 4, 0);
    footerColumn->setSpacing(4);
    m_lockRow = new QWidget(footer);
    auto *lockLine = new QHBoxLayout(m_lockRow);
    lockLine->setContentsMargins(0, 0, 0, 0);
    lockLine->setSpacing(4);
    m_lockIcon = new QLabel(m_lockRow);
    m_lockText = captionLabel(QString(), m_lockRow);
    lockLine->addWidget(m_lockIcon);
    lockLine->addWidget(m_lockText, 1);
    footerColumn->addWidget(m_lockRow);
    // Keys that could not go into the keyring are lost at quit: said here, where they are typed.
    m_keyringNote = captionLabel(QString(), footer);
    m_keyringNote->setObjectName(QStringLiteral("keyringNote"));
    footerColumn->addWidget(m_keyringNote);
    m_backendFooter = captionLabel(QString(), footer);
    footerColumn->addWidget(m_backendFooter);
    m_form->addWidget(footer);

    if (m_sources.configStore) {
        m_shownBackend = m_sources.configStore->recognition().backend;
        // Runs for a change made on this page as well as for one made elsewhere. A new back end
        // needs a new body; otherwise the existing controls are updated in place, so sections and
        // their input focus survive a change of language or quality.
        connect(m_sources.configStore, &ConfigStore::recognitionChanged, this, [this] {
            const RecognitionBackend backend = m_sources.configStore->recognition().backend;
            for (RecognitionBackendCard *card : std::as_const(m_cards))
                card->setChosen(card->backend() == backend);
            if (backend != m_shownBackend) {
                m_shownBackend = backend;
                rebuildBody();
            } else {
                refreshLanguagePicker();
                // A check starts only when the language differs from the one last checked. A
                // change of audio quality alone therefore does not send the status line back to
                // its spinner.
                if (m_sources.configStore->recognition().languageIdentifier != m_checkedLanguage)
                    refreshAvailability();
                if (m_audioQuality) {
                    const auto settings = m_sources.configStore->recognition();
                    // Cloud and doubao each keep their own quality, so the one to show depends on
                    // the back end. Index 1 stands for kbps64 and index 0 for any other value.
                    const auto quality = backend == RecognitionBackend::cloud ? settings.cloudAudioQuality : settings.doubaoAudioQuality;
                    m_audioQuality->setSelectedIndex(quality == RecognitionAudioQuality::kbps64 ? 1 : 0);
                }
            }
        });
    }
    if (m_sources.configStore)
        connect(m_sources.configStore, &ConfigStore::credentialStoreUnavailable, this,
                &RecognitionSettingsView::refreshKeyringNote);
    if (m_sources.subtitleService)
        connect(m_sources.subtitleService, &SubtitleService::busyChanged, this, &RecognitionSettingsView::refreshLock);
    // The batch activity takes an observer callback tied to this page, where the subtitle service
    // has a signal; both end in refreshLock, which asks both sources again.
    if (m_sources.batchActivity)
        m_sources.batchActivity->observe(this, [this] { refreshLock(); });

    for (RecognitionBackendCard *card : std::as_const(m_cards))
        card->setChosen(card->backend() == m_shownBackend);
    retranslate();
    rebuildBody();
    refreshLock();
    refreshKeyringNote();
}

// isHidden tells whether the label itself was hidden, so the answer also holds before the page is
// on screen, when isVisible would be false.
bool RecognitionSettingsView::showsKeyringNote() const { return !m_keyringNote->isHidden(); }

void RecognitionSettingsView::refreshKeyringNote()
{
    m_keyringNote->setVisible(m_sources.configStore && m_sources.configStore->isCredentialStoreUnavailable());
}

bool RecognitionSettingsView::isRecognitionLocked() const
{
    // Either kind of work is enough to lock the page, and a source that is absent counts as idle.
    return (m_sources.subtitleService && m_sources.subtitleService->isBusy())
           || (m_sources.batchActivity && m_sources.batchActivity->isRunning());
}

bool RecognitionSettingsView::showsLockLabel() const { return !m_lockRow->isHidden(); }

// The backend section is always there and comes first; the names after it are those gathered by
// the last rebuildBody. With the on-device back end the list is backend, language, notes.
QStringList RecognitionSettingsView::shownSections() const { return QStringList{QStringLiteral("backend")} + m_bodyNames; }

void RecognitionSettingsView::choose(RecognitionBackend backend)
{
    // The lock is asked for afresh and not read from the cards, so work that has just begun also
    // stops the choice.
    if (!m_sources.configStore || isRecognitionLocked())
        return;
    // The whole settings value is read, changed in one field and written back, so language and
    // audio quality stay as they were.
    RecognitionSettings settings = m_sources.configStore->recognition();
    settings.backend = backend;
    m_sources.configStore->setRecognition(settings);
}

void RecognitionSettingsView::refreshLock()
{
    const bool locked = isRecognitionLocked();
    for (RecognitionBackendCard *card : std::as_const(m_cards))
        card->setLocked(locked);
    m_lockRow->setVisible(locked);
    // The picker exists only in the on-device body. Disabling it keeps the language from being
    // changed here while recognition is running.
    if (m_languagePicker)
        m_languagePicker->setEnabled(!locked);
}

// Replaces the sections below the cards with those of m_shownBackend, which must be up to date
// before the call. m_body and m_bodyNames are filled again by the branches and the add methods.
// Without a store the body stays empty, and the section methods rely on that, since they read the
// store unchecked.
void RecognitionSettingsView::rebuildBody()
{
    // A check still running belongs to the language section about to go.
    ++m_availabilityRequest;
    m_checkingAvailability = false;
    // Deleted at once and not through deleteLater, so old and new sections never stand in the form
    // together. The QPointer entries turn null if a section has already gone, and deleting null
    // does nothing.
    for (const QPointer<QWidget> &widget : std::as_const(m_body))
        delete widget.data();
    m_body.clear();
    m_bodyNames.clear();
    ConfigStore *store = m_sources.configStore;
    if (!store)
        return;
    switch (m_shownBackend) {
    case RecognitionBackend::cloud:
        if (m_sources.cloudAccountStore) {
            auto *account = new CloudAccountSection(store, m_sources.cloudAccountStore);
            m_form->addWidget(account);
            m_body.append(account);
            m_bodyNames << QStringLiteral("cloudAccount");
        }
        addAudioQualitySection();
        break;
    case RecognitionBackend::doubao: {
        auto *guide = new RecognitionGuideSection(store, m_sources.openWindow);
        auto *api = new ApiConfigSection(store, true);
        auto *storage = new StorageSettingsSection(store, true);
        // The three sections have different types, so each is cast to QWidget to let the braces
        // form one list. The list order is also the order on the page.
        for (QWidget *section : {static_cast<QWidget *>(guide), static_cast<QWidget *>(api), static_cast<QWidget *>(storage)}) {
            m_form->addWidget(section);
            m_body.append(section);
        }
        m_bodyNames << QStringLiteral("guide") << QStringLiteral("apiKey") << QStringLiteral("storage");
        addAudioQualitySection();
        break;
    }
    case RecognitionBackend::appleSpeech: addLanguageSections(); break;
    }
    // A picker made just now starts enabled, so the current lock has to be applied to it.
    refreshLock();
}

// Adds the collapsible quality section that the cloud and doubao bodies share. Whether it is open
// is kept in m_audioAdvancedOpen and not in the widgets, so a section the user opened is still
// open after a rebuild.
void RecognitionSettingsView::addAudioQualitySection()
{
    auto *section = new SettingsFormSection();
    auto *toggle = new CollapsibleSectionTitle(L10n::text(R::advancedTitle), m_audioAdvancedOpen, section);
    Foreground::set(toggle, Palette::textSecondary());
    section->addRow(toggle);
    auto *content = new QWidget(section);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    auto *label = new QLabel(L10n::text(R::audioQualityLabel), content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body());
    row->addWidget(label);
    row->addStretch(1);
    m_audioQuality = new ExportSegmented(content);
    m_audioQuality->setOptions({L10n::text(R::audioQuality32), L10n::text(R::audioQuality64)});
    const RecognitionSettings settings = m_sources.configStore->recognition();
    const RecognitionAudioQuality quality =
        m_shownBackend == RecognitionBackend::cloud ? settings.cloudAudioQuality : settings.doubaoAudioQuality;
    m_audioQuality->setSelectedIndex(quality == RecognitionAudioQuality::kbps64 ? 1 : 0);
    // The back end is read from the store at the time of the click, so the quality goes to the
    // back end then in force. Index 1 becomes kbps64, anything else kbps32.
    connect(m_audioQuality, &ExportSegmented::chosen, this, [this](int index) {
        m_sources.configStore->updateRecognitionAudioQuality(
            m_sources.configStore->recognition().backend,
            index == 1 ? RecognitionAudioQuality::kbps64 : RecognitionAudioQuality::kbps32);
        if (m_audioQuality)
            m_audioQuality->setSelectedIndex(index);
    });
    row->addWidget(m_audioQuality);
    column->addLayout(row);
    column->addWidget(captionLabel(L10n::text(R::audioQualityCostHint), content));
    content->setVisible(m_audioAdvancedOpen);
    section->addRow(content);
    // The member is flipped first; the title's arrow and the content then both follow it and
    // cannot disagree.
    toggle->setAction([this, toggle, content](const auto &) {
        m_audioAdvancedOpen = !m_audioAdvancedOpen;
        toggle->setExpanded(m_audioAdvancedOpen);
        content->setVisible(m_audioAdvancedOpen);
    });
    m_form->addWidget(section);
    m_body.append(section);
    m_bodyNames << QStringLiteral("audioQuality");
}

// Builds the picker row, the status row and the notes for on-device speech. The status widgets
// share one parent, so hiding that parent removes the whole line. The picker and the check are
// refreshed once the widgets exist, as both methods return early without them.
void RecognitionSettingsView::addLanguageSections()
{
    auto *language = new SettingsFormSection();
    language->setHeader(L10n::text(R::sectionLanguage));
    auto *row = new QWidget(language);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(L10n::text(R::languageLabel), row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body());
    line->addWidget(label);
    line->addStretch(1);
    m_languagePicker = new QComboBox(row);
    m_languagePicker->setMinimumContentsLength(16);
    // The languages arrive after the page is shown (the on-device check
    // lists them): the picker widens to the longest name as they come.
    m_languagePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line->addWidget(m_languagePicker);
    language->addRow(row);
    auto *status = new QWidget(language);
    auto *statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(4);
    m_availabilityIcon = new QLabel(status);
    m_availabilitySpinner = new ActivitySpinner(12, status);
    m_availabilitySpinner->hide();
    m_availabilityText = captionLabel(QString(), status);
    statusLine->addWidget(m_availabilityIcon);
    statusLine->addWidget(m_availabilitySpinner);
    statusLine->addWidget(m_availabilityText, 1);
    language->addRow(status);
    refreshLanguagePicker();
    refreshAvailability();
    // activated comes only from the user's own choice, so filling the picker in code never writes
    // to the store.
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        const QString picked = m_languagePicker->itemData(index).toString().trimmed();
        RecognitionSettings settings = m_sources.configStore->recognition();
        // The entry that follows the system carries an empty string, which is stored as no
        // language at all.
        settings.languageIdentifier = picked.isEmpty() ? std::nullopt : std::optional<QString>(picked);
        // When the store reports failure, the picker is filled again from the settings and drops
        // the choice that was not taken.
        if (!m_sources.configStore->setRecognition(settings))
            refreshLanguagePicker();
    });
    m_form->addWidget(language);
    m_body.append(language);

    auto *notes = new SettingsFormSection();
    notes->setHeader(L10n::text(R::sectionNotes));
    notes->addRow(captionLabel(L10n::text(R::appleNotes), notes));
    m_form->addWidget(notes);
    m_body.append(notes);
    m_bodyNames << QStringLiteral("language") << QStringLiteral("notes");
}

void RecognitionSettingsView::refreshLanguagePicker()
{
    if (!m_languagePicker || !m_sources.configStore)
        return;
    const std::optional<QString> stored = m_sources.configStore->recognition().languageIdentifier;
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from being signalled.
    const QSignalBlocker blocker(m_languagePicker);
    m_languagePicker->clear();
    m_languagePicker->addItem(L10n::text(R::languageFollowSystem), QString());
    // Until a check has listed the languages, the picker offers only the system entry and the
    // stored language.
    if (m_localeOptions)
        for (const SpeechLocaleOption &option : *m_localeOptions)
            m_languagePicker->addItem(option.displayName, option.id);
    // The stored language is always listed, so the picker can show it.
    if (stored && !stored->isEmpty() && m_languagePicker->findData(*stored) < 0)
        m_languagePicker->addItem(localeName(*stored), *stored);
    // Entry 0 follows the system, so listed languages start at 1. With three listed languages and
    // a stored one that is not among them, the stored one was added as entry 4 and is found there.
    // A failed search gives -1, which the next line turns into 0.
    const int index = stored && !stored->isEmpty() ? m_languagePicker->findData(*stored) : 0;
    m_languagePicker->setCurrentIndex(std::max(index, 0));
}

QString RecognitionSettingsView::availabilityText() const
{
    // A hidden status row gives an empty string, so text left over from an earlier check is not
    // reported.
    return m_availabilityText && !m_availabilityText->parentWidget()->isHidden() ? m_availabilityText->text() : QString();
}

// Starts the on-device check of the chosen language. The check reads the model
// folders on a worker, listing the languages to choose from on the way until
// one check has; the page shows the spinner meanwhile and takes the answer
// back on this thread, where the remembered list is written.
void RecognitionSettingsView::refreshAvailability()
{
    // Raising the number first makes any earlier check outdated, even when this call returns below
    // without starting a new one.
    const int request = ++m_availabilityRequest;
    m_checkingAvailability = false;
    if (!m_availabilityText || !m_sources.speechSupport || !m_sources.configStore) {
        if (m_availabilityText)
            m_availabilityText->parentWidget()->hide();
        return;
    }
    // Remembered so that the recognitionChanged handler can tell a new language from other
    // changes.
    m_checkedLanguage = m_sources.configStore->recognition().languageIdentifier;
    m_checkingAvailability = true;
    m_availabilityIcon->hide();
    m_availabilitySpinner->show();
    m_availabilityText->setText(L10n::text(R::statusChecking));
    m_availabilityText->parentWidget()->show();

    using Check = AppleSpeechSupport::AvailabilityCheck;
    // The second argument asks for the list of languages and is true only while none is
    // remembered.
    AppleSpeechSupport::AvailabilityQuery query =
        m_sources.speechSupport->availabilityQuery(m_checkedLanguage, !m_localeOptions.has_value());
    // A supplied checkAvailability replaces the worker run. Otherwise the query is moved into the
    // lambda, so the worker uses its own copy and no member of the page.
    QFuture<Check> checking = m_sources.checkAvailability
                                  ? m_sources.checkAvailability(std::move(query))
                                  : QtConcurrent::run([query = std::move(query)] { return query.run(); });
    // The watcher goes with the page: an answer after the page is gone reaches nobody.
    auto *watcher = new QFutureWatcher<Check>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // A future can finish without a result, for instance when it was cancelled; asking for the
        // result then would not be valid.
        if (watcher->future().resultCount() > 0)
            showAvailability(request, watcher->result());
    });
    // The future is set after the connection is made, so a check that has already finished is
    // still reported.
    watcher->setFuture(checking);
}

// The answer of one check: the remembered list takes its change whatever the
// page shows now; the status line only when the check is still the latest.
void RecognitionSettingsView::showAvailability(int request, const AppleSpeechSupport::AvailabilityCheck &check)
{
    if (m_sources.speechSupport)
        m_sources.speechSupport->record(check);
    // The languages hold whichever check listed them.
    if (check.localeOptions && !m_localeOptions) {
        // Kept for the life of the page, so later checks need not list the languages again, and
        // the picker gains the new entries at once.
        m_localeOptions = check.localeOptions;
        refreshLanguagePicker();
    }
    // If the user picks another language during check 5, check 6 starts, and the answer to 5 ends
    // here without touching the spinner or the text of 6.
    if (request != m_availabilityRequest || !m_availabilityText)
        return;
    m_checkingAvailability = false;
    const AppleSpeechAvailability &availability = check.availability;
    using C = AppleSpeechAvailability::Case;
    const QString name = availability.locale ? localeName(*availability.locale) : QString();
    // The warning triangle in the danger colour is the starting point; the unsupported and
    // unavailable states keep it and set only their text.
    QString symbol = QStringLiteral("exclamationmark.triangle.fill");
    QColor colour = Palette::danger();
    QString text;
    switch (availability.state) {
    case C::ready:
        symbol = QStringLiteral("checkmark.circle.fill");
        colour = Palette::success();
        // The size is not known yet, so the line first says that it is being worked out; the
        // measurement below replaces this text.
        text = L10n::text(R::statusReady, {name + L10n::text(R::statusCalculatingSize)});
        break;
    case C::resourceDownloadRequired:
        symbol = QStringLiteral("arrow.down.circle");
        colour = Palette::warning();
        text = L10n::text(R::statusDownloadRequired, {name});
        break;
    case C::resourceDownloading:
        symbol = QStringLiteral("arrow.down.circle");
        colour = Palette::warning();
        text = L10n::text(R::statusDownloading);
        break;
    case C::unsupportedLocale: text = L10n::text(R::statusUnsupported); break;
    case C::unavailable: text = L10n::text(R::statusUnavailable); break;
    }
    m_availabilitySpinner->hide();
    m_availabilityIcon->setPixmap(AppIcons::tinted(symbol, 12, colour, devicePixelRatioF()));
    m_availabilityIcon->show();
    m_availabilityText->setText(text);
    m_availabilityText->parentWidget()->show();
    if (availability.state != C::ready)
        return;
    // Only the ready state gets this far, and it is expected to carry a locale, which is read here
    // without a test.
    const QString locale = *availability.locale;
    auto measure = m_sources.modelSize ? m_sources.modelSize(locale) : SpeechAssetDiskUsage::shared().sizeBytes(locale);
    // The measurement is awaited without blocking the page, and this page is the context of the
    // callback, so nothing is called once the page is destroyed.
    QCoro::connect(std::move(measure), this, [this, request, name](const std::optional<qint64> &bytes) {
        // The request number is compared again, because the language or the body may have changed
        // while the size was being measured.
        if (request != m_availabilityRequest || !m_availabilityText)
            return;
        // The number is formatted by the rules of the interface language. Without a size the
        // suffix is empty and the line shows the name alone, so the note about calculating goes
        // away in either case.
        const QString suffix = bytes ? L10n::text(R::statusApproximateSize, {QLocale(LocalizationStore::shared().activeLanguageID())
                                                                               .formattedDataSize(*bytes)})
                                     : QString();
        m_availabilityText->setText(L10n::text(R::statusReady, {name + suffix}));
    });
}

// Sets only the texts of the fixed part. The body's texts are read as its sections are built,
// which is why a language change also calls rebuildBody.
void RecognitionSettingsView::retranslate()
{
    m_backendSection->setHeader(L10n::text(R::sectionBackend));
    m_lockIcon->setPixmap(AppIcons::tinted(QStringLiteral("lock.fill"), 12, Palette::textSecondary(), devicePixelRatioF()));
    m_lockText->setText(L10n::text(R::locked));
    m_keyringNote->setText(L10n::text(L10nPlatformKeys::Credentials::notKept));
    Foreground::set(m_keyringNote, Palette::warning());
    m_backendFooter->setText(L10n::text(R::backendModelNote) + QLatin1Char('\n') + L10n::text(R::backendFooter));
    for (RecognitionBackendCard *card : std::as_const(m_cards))
        card->retranslate();
}

void RecognitionSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuildBody();
    } else if (event->type() == QEvent::PaletteChange) {
        // The lock's colour is part of its pixmap, so the picture has to be made again when the
        // palette changes. The cards handle the same event themselves.
        m_lockIcon->setPixmap(AppIcons::tinted(QStringLiteral("lock.fill"), 12, Palette::textSecondary(), devicePixelRatioF()));
    }
}
